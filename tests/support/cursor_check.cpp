// Whether Wine's own console window still draws a cursor after the library hid it, asked of the
// window's thread: first on the console's screen, then on a full screen of the program's own, as
// the menu hides it. Status 0 when no cursor is drawn, 1 when one is, 77 when the console has no
// window to look at.
#include <windows.h>

#include <gongjv>

namespace {

// Long enough for the window to take in every change made before.
constexpr DWORD settle_ms = 400;

bool cursor_drawn(HWND window) {
  Sleep(settle_ms);
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) &&
         thread.hwndCaret != nullptr;
}

}  // namespace

int main() {
  const HWND window = GetConsoleWindow();
  if (!window) return 77;
  gongjv::ycgb();
  if (cursor_drawn(window)) return 1;
  const gongjv::full_screen screen;  // whose cursor is shown again, at its first size
  gongjv::ycgb();
  return cursor_drawn(window) ? 1 : 0;
}

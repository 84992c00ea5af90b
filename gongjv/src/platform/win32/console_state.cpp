#include "platform/win32/console_state.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/text_output.h"

namespace gongjv::platform {
namespace {

template <typename T>
struct saved {
  bool held = false;
  HANDLE handle = nullptr;
  T value{};
};

// Recursive, so that the thread which put the console back may still run the stream flushes of
// its exit, which then draw nothing.
struct console_state {
  console_state() { InitializeCriticalSection(&lock); }

  CRITICAL_SECTION lock;
  bool put_back = false;
  bool restore_registered = false;
  saved<WORD> attribute;
  saved<CONSOLE_CURSOR_INFO> cursor;
  saved<DWORD> input_mode;
  saved<bool> keys_polled;
  // Put back at the end only, not by give_back_console, as a terminal's are.
  saved<std::wstring> title;
  saved<CONSOLE_SCREEN_BUFFER_INFO> size;
};

// Made at first use and never destroyed: the restore runs when static objects may be gone.
console_state& state() {
  // Another file's static object may draw before this file's were made.
  static console_state* const made = (route_standard_text(), new console_state);
  return *made;
}

// Called with the lock held.
void restore_saved(console_state& s) {
  if (s.attribute.held) SetConsoleTextAttribute(s.attribute.handle, s.attribute.value);
  if (s.cursor.held) SetConsoleCursorInfo(s.cursor.handle, &s.cursor.value);
  if (s.input_mode.held) SetConsoleMode(s.input_mode.handle, s.input_mode.value);
  if (s.keys_polled.held) FlushConsoleInputBuffer(s.keys_polled.handle);
}

void put_back_console() {
  console_state& s = state();
  EnterCriticalSection(&s.lock);  // and never left
  if (s.put_back) return;
  s.put_back = true;
  restore_saved(s);
  if (s.title.held) SetConsoleTitleW(s.title.value.c_str());
  if (s.size.held) resize_console(s.size.handle, s.size.value.dwSize, s.size.value.srWindow);
}

BOOL WINAPI on_console_event(DWORD) {
  put_back_console();
  return FALSE;  // the process ends as it would have
}

// Called with the lock held, at the first change.
template <typename T, typename Read>
void save(saved<T>& slot, HANDLE handle, Read read) {
  console_state& s = state();
  if (slot.held || s.put_back || !read(handle, slot.value)) return;
  slot.held = true;
  slot.handle = handle;
  if (!s.restore_registered) {
    s.restore_registered = true;
    std::atexit(put_back_console);
    SetConsoleCtrlHandler(on_console_event, TRUE);
  }
}

}  // namespace

console_output_lock::console_output_lock() {
  EnterCriticalSection(&state().lock);
}

console_output_lock::~console_output_lock() {
  LeaveCriticalSection(&state().lock);
}

bool console_output_lock::open() const {
  return !state().put_back;
}

void save_text_attribute(HANDLE output) {
  const console_output_lock lock;
  save(state().attribute, output, [](HANDLE handle, WORD& attribute) {
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!GetConsoleScreenBufferInfo(handle, &screen)) return false;
    attribute = screen.wAttributes;
    return true;
  });
}

void save_cursor_info(HANDLE output) {
  const console_output_lock lock;
  save(state().cursor, output, [](HANDLE handle, CONSOLE_CURSOR_INFO& cursor) {
    return GetConsoleCursorInfo(handle, &cursor) != 0;
  });
}

void save_input_mode(HANDLE input) {
  const console_output_lock lock;
  save(state().input_mode, input,
       [](HANDLE handle, DWORD& mode) { return GetConsoleMode(handle, &mode) != 0; });
}

void note_keys_polled(HANDLE input) {
  const console_output_lock lock;
  save(state().keys_polled, input, [](HANDLE handle, bool& polled) {
    DWORD mode;
    polled = GetConsoleMode(handle, &mode) != 0;
    return polled;
  });
}

void save_title() {
  const console_output_lock lock;
  save(state().title, nullptr, [](HANDLE, std::wstring& title) {
    wchar_t found[4096];
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetConsoleTitleW(found, 4096);
    title.assign(found, length);
    return length > 0 || GetLastError() == ERROR_SUCCESS;
  });
}

void save_console_size(HANDLE output) {
  const console_output_lock lock;
  save(state().size, output, [](HANDLE handle, CONSOLE_SCREEN_BUFFER_INFO& screen) {
    return GetConsoleScreenBufferInfo(handle, &screen) != 0;
  });
}

bool resize_console(HANDLE output, COORD buffer, SMALL_RECT window) {
  // The window may never reach past the buffer: it is first cut to what the old and the new
  // buffer both hold.
  CONSOLE_SCREEN_BUFFER_INFO now;
  if (!GetConsoleScreenBufferInfo(output, &now)) return false;
  const SMALL_RECT within{
      0, 0, static_cast<SHORT>(std::min(now.srWindow.Right - now.srWindow.Left, buffer.X - 1)),
      static_cast<SHORT>(std::min(now.srWindow.Bottom - now.srWindow.Top, buffer.Y - 1))};
  SetConsoleWindowInfo(output, TRUE, &within);
  const bool sized = SetConsoleScreenBufferSize(output, buffer) != 0;
  return SetConsoleWindowInfo(output, TRUE, &window) != 0 && sized;
}

void give_back_console() {
  const console_output_lock lock;
  console_state& s = state();
  if (s.put_back) return;
  restore_saved(s);
  s.attribute.held = s.cursor.held = s.input_mode.held = s.keys_polled.held = false;
}

}  // namespace gongjv::platform

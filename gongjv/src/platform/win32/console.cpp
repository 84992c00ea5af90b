#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/text_output.h"
#include "platform/win32/console_state.h"
#include "platform/win32/wide_text.h"

namespace gongjv::platform {
namespace {

HANDLE output() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

HANDLE input() {
  return GetStdHandle(STD_INPUT_HANDLE);
}

void flush_output() {
  std::cout.flush();
  std::fflush(stdout);
}

bool under_wine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
  return wine;
}

// Longer than Wine's console window takes to show the console's changes, with room to spare.
constexpr DWORD wine_console_batch_ms = 80;

// While the program's own screen buffer is active: the standard output handle and descriptor
// found, and a handle that names the buffer found (the standard handle may instead follow
// whichever buffer is active, as Wine's does).
struct full_screen_state {
  HANDLE found_handle = nullptr, found_buffer = nullptr;
  int found_descriptor = -1, own_descriptor = -1;
};
full_screen_state full;
// Makes buffer active and standard output, through the C runtime too, write to handle.
void show_and_write_to(HANDLE buffer, HANDLE handle, int descriptor) {
  flush_output();
  SetConsoleActiveScreenBuffer(buffer);
  SetStdHandle(STD_OUTPUT_HANDLE, handle);
  _dup2(descriptor, _fileno(stdout));
}

BOOL WINAPI leave_full_screen_on_control(DWORD) {
  if (full.found_buffer) SetConsoleActiveScreenBuffer(full.found_buffer);
  return FALSE;  // the program ends as it would have
}

}  // namespace

bool output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(output(), &mode) != 0;
}

bool error_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool shows_colours() {
  return output_is_terminal();
}

// The text is converted for the console whatever its code page, so its cells are those of the
// code page it is held in: UTF-8 by display width; any other, a byte a cell, as a single-byte
// one is trivially and a double-byte one such as GBK draws a two-byte character two cells wide.
text_encoding output_encoding() {
  return text_code_page() == CP_UTF8 ? text_encoding::utf8 : text_encoding::one_cell_per_byte;
}

// WriteConsoleW takes every character the code page holds.
std::string text_as_shown(std::string_view text) {
  return std::string(text);
}

// Every change below is made under the console's output lock, and none once the console was
// put back.

bool set_text_attribute(unsigned short attribute) {
  // Text still in the stream's buffer must come out in the attribute it was written under.
  std::cout.flush();
  const console_output_lock lock;
  if (!lock.open()) return false;
  save_text_attribute(output());
  return SetConsoleTextAttribute(output(), attribute) != 0;
}

bool move_cursor(short x, short y) {
  // Text still in the stream's buffer belongs where the cursor is now.
  std::cout.flush();
  const console_output_lock lock;
  return lock.open() && SetConsoleCursorPosition(output(), COORD{x, y}) != 0;
}

// Wine's console window takes in the console's changes in batches, and a cursor that changes
// size and goes out of sight in one batch stays drawn where it last stood. Under Wine a shown
// cursor is therefore hidden at its own size first, and takes the new size a batch later.
bool set_cursor_info(unsigned size, bool visible) {
  const console_output_lock lock;
  if (!lock.open()) return false;
  save_cursor_info(output());
  CONSOLE_CURSOR_INFO now{};
  if (!visible && under_wine() && GetConsoleCursorInfo(output(), &now) && now.bVisible &&
      now.dwSize != size) {
    const CONSOLE_CURSOR_INFO hidden{now.dwSize, FALSE};
    SetConsoleCursorInfo(output(), &hidden);
    Sleep(wine_console_batch_ms);
  }
  const CONSOLE_CURSOR_INFO info{size, visible};
  return SetConsoleCursorInfo(output(), &info) != 0;
}

// The window takes the size, as `mode con` gives it but without a command processor that could
// print into the program's screen where it has no `mode`. The buffer keeps its size, grown only
// to hold the window: a narrower buffer drops for good what stood beyond its new edge, and a
// shorter one the lines above. The size found comes back at the end.
void set_console_size(int columns, int lines) {
  constexpr int largest = 0x7FFF;
  if (columns < 1 || lines < 1 || columns > largest || lines > largest) return;
  std::cout.flush();
  const console_output_lock lock;
  if (!lock.open()) return;
  CONSOLE_SCREEN_BUFFER_INFO now;
  if (!GetConsoleScreenBufferInfo(output(), &now)) return;
  save_console_size(output());
  const auto width = static_cast<SHORT>(columns), height = static_cast<SHORT>(lines);
  const COORD buffer{std::max(now.dwSize.X, width), std::max(now.dwSize.Y, height)};
  // From the left edge, where lines start, and from the top the window had, moved down as far
  // as shows the cursor, where the text goes on.
  const int top = std::min(std::max<int>(now.srWindow.Top, now.dwCursorPosition.Y - height + 1),
                           buffer.Y - height);
  resize_console(output(), buffer,
                 {0, static_cast<SHORT>(top), static_cast<SHORT>(width - 1),
                  static_cast<SHORT>(top + height - 1)});
}

// In the program's code page, as its other text, up to the first NUL as before.
void set_title(const std::string& title) {
  const console_output_lock lock;
  if (!lock.open()) return;
  save_title();
  SetConsoleTitleW(to_wide(title.c_str(), text_code_page()).c_str());
}

void clear_screen() {
  std::cout.flush();
  const console_output_lock lock;
  if (lock.open()) std::system("cls");
}

void erase_line() {
  flush_output();
  const console_output_lock lock;
  if (!lock.open()) return;
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output(), &screen)) return;
  const COORD start{0, screen.dwCursorPosition.Y};
  DWORD written = 0;
  FillConsoleOutputCharacterA(output(), ' ', static_cast<DWORD>(screen.dwSize.X), start, &written);
  SetConsoleCursorPosition(output(), start);
}

bool enter_full_screen() {
  if (full.found_buffer || !output_is_terminal()) return false;
  const HANDLE found_buffer =
      CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE own =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  const int own_descriptor =
      own == INVALID_HANDLE_VALUE ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(own), _O_TEXT);
  const int found_descriptor = _dup(_fileno(stdout));
  if (found_buffer == INVALID_HANDLE_VALUE || own_descriptor < 0 || found_descriptor < 0) {
    if (found_buffer != INVALID_HANDLE_VALUE) CloseHandle(found_buffer);
    if (own_descriptor >= 0) _close(own_descriptor);
    if (own_descriptor < 0 && own != INVALID_HANDLE_VALUE) CloseHandle(own);
    if (found_descriptor >= 0) _close(found_descriptor);
    return false;
  }
  full = {output(), found_buffer, found_descriptor, own_descriptor};
  [[maybe_unused]] static const bool left_at_exit = std::atexit(leave_full_screen) == 0;
  SetConsoleCtrlHandler(leave_full_screen_on_control, TRUE);
  show_and_write_to(own, own, own_descriptor);
  return true;
}

void leave_full_screen() {
  if (full.found_buffer) {
    show_and_write_to(full.found_buffer, full.found_handle, full.found_descriptor);
    _close(full.found_descriptor);
    _close(full.own_descriptor);  // and with it the program's buffer
    CloseHandle(full.found_buffer);
    SetConsoleCtrlHandler(leave_full_screen_on_control, FALSE);
    full = {};
  }
  end_console_use();  // on the buffer found, whose cursor and colours were changed, if any
}

void end_console_use() {
  flush_output();
  give_back_console();
}

// A console has no jobs: the program is always in front, and nothing takes its console away.
bool in_foreground() {
  return true;
}

bool needs_redraw() {
  return false;
}

std::chrono::nanoseconds time_stopped() {
  return {};
}

bool read_input_mode(unsigned long& mode) {
  DWORD read = 0;
  if (!GetConsoleMode(input(), &read)) return false;
  mode = read;
  return true;
}

bool write_input_mode(unsigned long mode) {
  const console_output_lock lock;
  if (!lock.open()) return false;
  save_input_mode(input());
  return SetConsoleMode(input(), mode) != 0;
}

window_handle console_window() {
  return GetConsoleWindow();
}

// A style or previous style of 0 is a failure only when the call also set an error.
bool read_window_style(window_handle window, long& style) {
  SetLastError(ERROR_SUCCESS);
  const LONG read = GetWindowLongA(window, GWL_STYLE);
  if (read == 0 && GetLastError() != ERROR_SUCCESS) return false;
  style = read;
  return true;
}

bool write_window_style(window_handle window, long style) {
  SetLastError(ERROR_SUCCESS);
  return SetWindowLongA(window, GWL_STYLE, style) != 0 || GetLastError() == ERROR_SUCCESS;
}

bool set_window_position(window_handle window, window_handle insert_after, unsigned flags) {
  return SetWindowPos(window, insert_after, 0, 0, 0, 0, flags) != 0;
}

bool is_window(window_handle window) {
  return IsWindow(window) != 0;
}

bool foreground_client_rect(rect& client) {
  RECT read;
  if (!GetClientRect(GetForegroundWindow(), &read)) return false;
  client = {read.left, read.top, read.right, read.bottom};
  return true;
}

bool visible_cells(int& rows, int& columns) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output(), &screen) &&
      !GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &screen)) {
    return false;
  }
  rows = screen.srWindow.Bottom - screen.srWindow.Top + 1;
  columns = screen.srWindow.Right - screen.srWindow.Left + 1;
  return true;
}

bool mouse_position(point& screen) {
  POINT read;
  if (!GetCursorPos(&read)) return false;
  screen = {read.x, read.y};
  return true;
}

bool screen_to_client(point& position) {
  POINT converted{position.x, position.y};
  if (!ScreenToClient(GetForegroundWindow(), &converted)) return false;
  position = {converted.x, converted.y};
  return true;
}

bool console_font_cell(int& width, int& height) {
  CONSOLE_FONT_INFO font;
  if (!GetCurrentConsoleFont(output(), FALSE, &font)) return false;
  width = font.dwFontSize.X;
  height = font.dwFontSize.Y;
  return true;
}

// A press that came and went between two queries (a short click between two frames) shows only
// in the "pressed since the last query" bit of the asynchronous state, and counts as down.
short key_state(int virtual_key) {
  note_keys_polled(input());
  const bool pressed_since_last_query = (GetAsyncKeyState(virtual_key) & 1) != 0;
  return static_cast<short>(GetKeyState(virtual_key) | (pressed_since_last_query ? key_down : 0));
}

void sleep_for(int milliseconds) {
  if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace gongjv::platform

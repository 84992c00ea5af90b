#include "platform/console.h"

#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace gongjv::platform {

bool output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// Any code page but UTF-8 draws a byte in a cell: a single-byte one trivially, and a double-byte
// one such as 936 draws a two-byte character two cells wide.
text_encoding output_encoding() {
  return GetConsoleOutputCP() == CP_UTF8 ? text_encoding::utf8 : text_encoding::one_cell_per_byte;
}

bool set_text_attribute(unsigned short attribute) {
  // Text still in the stream's buffer must come out in the attribute it was written under.
  std::cout.flush();
  return SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), attribute) != 0;
}

bool move_cursor(short x, short y) {
  // Text still in the stream's buffer belongs where the cursor is now.
  std::cout.flush();
  return SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), COORD{x, y}) != 0;
}

bool set_cursor_info(unsigned size, bool visible) {
  const CONSOLE_CURSOR_INFO info{size, visible};
  return SetConsoleCursorInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0;
}

void set_console_size(int columns, int lines) {
  const std::string command =
      "mode con cols=" + std::to_string(columns) + " lines=" + std::to_string(lines);
  std::cout.flush();
  std::system(command.c_str());
}

void set_title(const std::string& title) {
  SetConsoleTitleA(title.c_str());
}

void clear_screen() {
  std::cout.flush();
  std::system("cls");
}

bool read_input_mode(unsigned long& mode) {
  DWORD read = 0;
  if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &read)) return false;
  mode = read;
  return true;
}

bool write_input_mode(unsigned long mode) {
  return SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), mode) != 0;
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
  if (!GetCurrentConsoleFont(GetStdHandle(STD_OUTPUT_HANDLE), FALSE, &font)) return false;
  width = font.dwFontSize.X;
  height = font.dwFontSize.Y;
  return true;
}

short key_state(int virtual_key) {
  return GetKeyState(virtual_key);
}

void sleep_for(int milliseconds) {
  if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace gongjv::platform

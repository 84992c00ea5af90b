#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace gongjv::platform {

namespace {

std::string system_message(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

bool output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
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

// Large pages need a privilege that ordinary accounts lack: the buffer keeps normal pages.
void prepare_for_filling(void*, std::size_t) {}

folder_attempt make_folder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return {folder_status::made, {}};
  const DWORD error = GetLastError();
  if (error == ERROR_PATH_NOT_FOUND) return {folder_status::missing_parent, {}};
  if (error == ERROR_ALREADY_EXISTS && folder_exists(path)) return {folder_status::exists, {}};
  return {folder_status::failed, system_message(error)};
}

bool folder_exists(const std::string& path) {
  const DWORD found = GetFileAttributesA(path.c_str());
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
}

std::string forbidden_character(const std::string& path) {
  // Judged as the system reads the path: in the ANSI code page, where a byte such as 0x7C may
  // be the second half of a character rather than '|'.
  const int length =
      MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  // The long-path prefix \\?\ is the one place a '?' belongs.
  const std::size_t start = wide.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0;
  const bool drive = wide.size() > start + 1 && wide[start + 1] == L':' &&
                     ((wide[start] >= L'A' && wide[start] <= L'Z') ||
                      (wide[start] >= L'a' && wide[start] <= L'z'));
  for (std::size_t at = start; at < wide.size(); ++at) {
    const wchar_t c = wide[at];
    if (c < 32) return "the path holds a control character, which no Windows path may hold";
    if (c == L':' && !(drive && at == start + 1)) {
      return "the path holds ':' other than after a drive letter";
    }
    if (std::wstring_view(L"<>\"|?*").find(c) != std::wstring_view::npos) {
      return std::string("the path holds '") + static_cast<char>(c) +
             "', which no Windows path may hold";
    }
  }
  return {};
}

// NTFS has no fixed inode table; a tree is limited by the free space alone.
bool free_inodes(const std::string&, unsigned long long&) {
  return false;
}

}  // namespace gongjv::platform

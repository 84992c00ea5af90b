/*
 * Serves console and folder requests with Win32 calls, and runs commands through std::system to
 * size and clear the console. The attribute, size and clear functions flush std::cout first, since
 * they act at once and buffered text would otherwise come out after them. Nothing is remembered
 * between calls.
 */
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/platform.h"

namespace gongjv::platform {

namespace {

std::string system_message(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // A code the system has no text for still gives a message: 12345 would read "error 12345".
  std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
  LocalFree(text);
  // "Access is denied.\r\n" becomes "Access is denied", ready to stand inside a longer sentence.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

// GetConsoleMode fails on a file or a pipe, which tells redirected output from a console.
bool output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool set_text_attribute(unsigned short attribute) {
  // Text still in the stream's buffer must come out in the attribute it was written under.
  std::cout.flush();
  return SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), attribute) != 0;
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

void sleep_for(int milliseconds) {
  // Cast to DWORD, -1 would be INFINITE and never wake.
  if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

folder_attempt make_folder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return {folder_status::made, {}};
  // Read before GetFileAttributesA can overwrite it.
  const DWORD error = GetLastError();
  if (error == ERROR_PATH_NOT_FOUND) return {folder_status::missing_parent, {}};
  if (error == ERROR_ALREADY_EXISTS) {
    // A plain file of that name gives the same error, and must end as failed.
    const DWORD found = GetFileAttributesA(path.c_str());
    if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY)) {
      return {folder_status::exists, {}};
    }
  }
  return {folder_status::failed, system_message(error)};
}

// NTFS has no fixed inode table; a tree is limited by the free space alone.
bool free_inodes(const std::string&, unsigned long long&) {
  return false;
}

}  // namespace gongjv::platform

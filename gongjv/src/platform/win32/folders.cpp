#include "platform/folders.h"

#include <windows.h>

#include <string>
#include <string_view>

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

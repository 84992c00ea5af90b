/*
 * Makes, inspects, lists and opens folders and their files through the wide Windows calls, giving
 * names and reasons back in the program's code page. open_folder_at turns a path into an
 * open_folder, and the calls that take a parent append a name to its path instead of working from
 * a folder handle. kind_of tells links apart, so walking down from an open folder enters none. The
 * caller owns an open_folder until close_folder, and a file opened or made here reaches the caller
 * as an open handle.
 */
#include "platform/folders.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>

#include "platform/text_output.h"
#include "platform/win32/system_words.h"
#include "platform/win32/wide_text.h"

namespace gongjv::platform {

namespace {

std::string encoding_name(unsigned code_page) {
  if (code_page == 936) return "GBK";
  if (code_page == CP_UTF8) return "UTF-8";
  return "code page " + std::to_string(code_page);
}

// In the program's code page, like the paths it goes with.
std::string system_message(DWORD error) {
  return system_words(error, text_code_page());
}

// Takes the error as a value: looking up its words makes further system calls, which may change
// what GetLastError returns, so callers read it beforehand.
folder_failure system_failure(DWORD error) {
  return {system_message(error), {static_cast<int>(error), std::system_category()}};
}

}  // namespace

folder_attempt make_folder(const std::string& path) {
  if (CreateDirectoryW(wide_path(path).c_str(), nullptr)) return {folder_status::made, {}};
  const DWORD error = GetLastError();
  if (error == ERROR_PATH_NOT_FOUND) return {folder_status::missing_parent, system_failure(error)};
  // The system gives this error for a file of that name as well, so only a folder found there
  // counts as exists. A link to a folder passes here, unlike in make_folder_in.
  if (error == ERROR_ALREADY_EXISTS && folder_exists(path)) return {folder_status::exists, {}};
  return {folder_status::failed, system_failure(error)};
}

bool folder_exists(const std::string& path) {
  const DWORD found = GetFileAttributesW(wide_path(path).c_str());
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
}

// An empty result means that nothing forbidden was found; otherwise the text is the reason, for
// the first offending character.
std::string forbidden_character(const std::string& path) {
  // Judged as the system gets the path: as text of the program's code page, where a byte such as
  // 0x7C may be the second half of a character rather than '|'. A byte that starts no character
  // of it, and is no carried character (see wide_text.h), names no file.
  const unsigned code_page = text_code_page();
  if (!holds_only_characters(path, code_page)) {
    return "the path holds a byte that starts no character of " + encoding_name(code_page);
  }
  const std::wstring wide = to_wide(path, code_page);
  // The long-path prefix \\?\ is the one place a '?' belongs.
  const std::size_t start = wide.rfind(L"\\\\?\\", 0) == 0 ? 4 : 0;
  // In "C:\a" the letter is at 0 and its colon at 1; in "\\?\C:\a" start is 4 and the colon is at
  // 5. Only that one colon is let through below, so "C:\a:b" is refused.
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
      // Narrowing to char loses nothing, since the characters searched for are all ASCII.
      return std::string("the path holds '") + static_cast<char>(c) +
             "', which no Windows path may hold";
    }
  }
  return {};
}

// The folder's full path in the \\?\ form, which takes paths beyond MAX_PATH, ending in '\'.
struct open_folder {
  std::wstring path;
};

namespace {

// The longest path the system takes, in characters.
constexpr std::size_t longest_path = 32767;

folder_failure too_long() {
  return {"the path is longer than the 32,767 characters Windows takes",
          std::make_error_code(std::errc::filename_too_long)};
}

bool is_folder(const std::wstring& path) {
  const DWORD found = GetFileAttributesW(path.c_str());
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
}

// A reparse point (a symbolic link or a junction) is a link: a tree never goes through one.
entry_kind kind_of(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return entry_kind::link;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? entry_kind::folder : entry_kind::other;
}

}  // namespace

// Gives null and fills failure when the path can't be resolved or is no folder; otherwise the
// caller must hand the result to close_folder.
open_folder* open_folder_at(const std::string& path, folder_failure& failure) {
  const std::wstring given = wide_path(path.empty() ? "." : path);
  // Asked with no buffer, the call returns the length needed, its closing null included. The
  // second call fills the string, and the resize below cuts that null off again.
  const DWORD length = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  if (length == 0 || GetFullPathNameW(given.c_str(), length, full.data(), nullptr) == 0) {
    failure = system_failure(GetLastError());
    return nullptr;
  }
  full.resize(wcslen(full.c_str()));
  // Every open_folder path ends in a backslash, which lets the other functions append a name
  // directly.
  if (full.back() != L'\\') full += L'\\';
  // "C:\a\" becomes "\\?\C:\a\" and "\\server\share\" becomes "\\?\UNC\server\share\"; a path
  // already prefixed stays as it is. The system does not normalise prefixed paths, so this has to
  // follow GetFullPathNameW.
  if (full.rfind(L"\\\\?\\", 0) != 0) {
    full = full.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
  }
  if (!is_folder(full)) {
    failure = system_failure(GetLastError());
    return nullptr;
  }
  return new open_folder{std::move(full)};
}

// The folder is held by its path, so a link is looked for when it is entered.
open_folder* open_folder_in(open_folder& parent, const std::string& name, folder_failure& failure) {
  std::wstring path = parent.path + wide_path(name) + L'\\';
  if (path.size() > longest_path) {
    failure = too_long();
    return nullptr;
  }
  if (entry_in(parent, name, failure) != entry_kind::folder) {
    // entry_in gives a reason only for an unknown entry. A missing name, a link or a file leaves
    // failure empty and gets the "not a directory" error here, so failure must come in empty.
    if (failure.reason.empty()) failure = system_failure(ERROR_DIRECTORY);
    return nullptr;
  }
  return new open_folder{std::move(path)};
}

folder_attempt make_folder_in(open_folder& parent, const std::string& name) {
  const std::wstring path = parent.path + wide_path(name);
  // The one added is the backslash open_folder_in will append, so a folder that could not be
  // entered afterwards is not made.
  if (path.size() + 1 > longest_path) return {folder_status::failed, too_long()};
  if (CreateDirectoryW(path.c_str(), nullptr)) return {folder_status::made, {}};
  const DWORD error = GetLastError();
  // The name is taken, and its attributes tell by what. A folder or a link has its own status; a
  // file falls through to failed with this same error.
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD found = GetFileAttributesW(path.c_str());
    if (found != INVALID_FILE_ATTRIBUTES && kind_of(found) == entry_kind::folder) {
      return {folder_status::exists, {}};
    }
    if (found != INVALID_FILE_ATTRIBUTES && kind_of(found) == entry_kind::link) {
      return {folder_status::link, {}};
    }
  }
  return {folder_status::failed, system_failure(error)};
}

folder_failure file_in_the_way() {
  return system_failure(ERROR_ALREADY_EXISTS);
}

// A read-only folder attribute does not keep folders from being made in it.
bool refuses_new_folders(open_folder&, folder_failure&) {
  return false;
}

// The attributes are those of the entry itself, so a link is reported as a link whatever it points
// to. A missing entry is an ordinary answer and leaves failure untouched.
entry_kind entry_in(open_folder& parent, const std::string& name, folder_failure& failure) {
  const DWORD found = GetFileAttributesW((parent.path + wide_path(name)).c_str());
  if (found != INVALID_FILE_ATTRIBUTES) return kind_of(found);
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return entry_kind::missing;
  failure = system_failure(error);
  return entry_kind::unknown;
}

// Calls each for every entry but "." and "..", until it returns false; stopping early still counts
// as read. A folder that may not be listed gives not_permitted without a reason in failure.
listing list_folder(open_folder& folder,
                    const std::function<bool(std::string_view name, entry_kind kind)>& each,
                    folder_failure& failure) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW((folder.path + L'*').c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return listing::not_permitted;
    failure = system_failure(error);
    return listing::failed;
  }
  do {
    const std::wstring name = found.cFileName;
    // In a do-while loop, continue goes on to the condition, so the next entry is still fetched.
    if (name == L"." || name == L"..") continue;
    if (!each(from_wide(name, text_code_page()), kind_of(found.dwFileAttributes))) {
      FindClose(search);
      return listing::read;
    }
  } while (FindNextFileW(search, &found));
  // Read before FindClose, which could replace it. Running out of entries is the normal end;
  // another error means that the listing is incomplete.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    failure = system_failure(error);
    return listing::failed;
  }
  return listing::read;
}

// Reading a file would set its access time: the handle asks the system to keep it (SetFileTime
// with 0xFFFFFFFF), which needs the right to write the file's attributes; without that right
// the file is read as it may be.
file_for_reading open_file_in(open_folder& parent, const std::string& name,
                              folder_failure& failure) {
  file_for_reading opened;
  const std::wstring path = parent.path + wide_path(name);
  if (path.size() > longest_path) {
    failure = too_long();
    return opened;
  }
  // The reparse point flag opens a link itself rather than its target, and backup semantics let a
  // folder be opened. The kind can then be read from the handle, with no gap in which the name
  // could come to mean something else.
  const auto open = [&](DWORD access) {
    return CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
        nullptr);
  };
  bool keeps_access_time = true;
  HANDLE handle = open(GENERIC_READ | FILE_WRITE_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    keeps_access_time = false;
    handle = open(GENERIC_READ);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      opened.kind = entry_kind::missing;
    } else {
      failure = system_failure(error);
    }
    return opened;
  }
  BY_HANDLE_FILE_INFORMATION found;
  if (!GetFileInformationByHandle(handle, &found)) {
    failure = system_failure(GetLastError());
    CloseHandle(handle);
    return opened;
  }
  opened.kind = kind_of(found.dwFileAttributes);
  // A folder or link is reported by its kind alone: the handle is closed and f is not set.
  if (opened.kind != entry_kind::other) {
    CloseHandle(handle);
    return opened;
  }
  // This must come before the first read through the handle. Its result is ignored, since a
  // failure costs only the old access time.
  if (keeps_access_time) {
    const FILETIME keep{0xFFFFFFFF, 0xFFFFFFFF};
    SetFileTime(handle, nullptr, &keep, nullptr);
  }
  opened.f = reinterpret_cast<file>(handle);
  opened.regular = GetFileType(handle) == FILE_TYPE_DISK;
  // The size comes in two 32-bit halves: high 1 and low 5 make 4,294,967,301 bytes.
  opened.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  return opened;
}

void close_folder(open_folder* folder) {
  delete folder;
}

// An open_folder holds a path and no system handle, so depth in a tree uses none up.
unsigned folder_handles_left() {
  return plenty_of_folder_handles;
}

// NTFS has no fixed inode table; a tree is limited by the free space alone.
bool free_inodes(const std::string&, unsigned long long&) {
  return false;
}

// Counts what the calling user may still use, which a quota can make less than the disk's free
// space. On failure count is left as it was.
bool free_bytes(const std::string& folder, unsigned long long& count) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(wide_path(folder.empty() ? "." : folder).c_str(), &available, nullptr,
                           nullptr)) {
    return false;
  }
  count = available.QuadPart;
  return true;
}

namespace {

file file_of(HANDLE handle) {
  return reinterpret_cast<file>(handle);
}

}  // namespace

// CREATE_NEW takes no name that is there, a link included, and the reparse point flag keeps a
// link from being followed.
file_attempt make_file_in(open_folder& parent, const std::string& name) {
  const std::wstring path = parent.path + wide_path(name);
  if (path.size() > longest_path) return {folder_status::failed, no_file, too_long()};
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle != INVALID_HANDLE_VALUE) return {folder_status::made, file_of(handle), {}};
  // Kept before GetFileAttributesW below can overwrite it. Whatever the error was, a name that can
  // be found there is reported as exists.
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
      GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return {folder_status::exists, no_file, {}};
  }
  return {folder_status::failed, no_file, system_failure(error)};
}

// Looks without opening the file, so one locked by another program can still be measured. The size
// is given only for entries that are neither folder nor link.
file_look look_at_file(open_folder& parent, const std::string& name, folder_failure& failure) {
  WIN32_FILE_ATTRIBUTE_DATA found;
  if (!GetFileAttributesExW((parent.path + wide_path(name)).c_str(), GetFileExInfoStandard,
                            &found)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    failure = system_failure(error);
    return {entry_kind::unknown};
  }
  const entry_kind kind = kind_of(found.dwFileAttributes);
  if (kind != entry_kind::other) return {kind};
  return {kind, true, (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow};
}

// With the append right alone, each write lands at the end of the file. Others may read it
// meanwhile but not open it for writing; size receives the length found at opening.
file open_file_at_end(open_folder& parent, const std::string& name, std::uint64_t& size,
                      folder_failure& failure) {
  const HANDLE handle = CreateFileW((parent.path + wide_path(name)).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    failure = system_failure(GetLastError());
    return no_file;
  }
  BY_HANDLE_FILE_INFORMATION found;
  // The flag above opened a link as itself, so this check is what refuses it.
  if (!GetFileInformationByHandle(handle, &found) ||
      kind_of(found.dwFileAttributes) != entry_kind::other) {
    failure = system_failure(ERROR_INVALID_FUNCTION);
    CloseHandle(handle);
    return no_file;
  }
  size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  return file_of(handle);
}

}  // namespace gongjv::platform

#include "platform/files.h"

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "platform/paths.h"
#include "platform/win32/console_input.h"
#include "platform/win32/system_words.h"
#include "platform/win32/wide_text.h"

namespace gongjv::platform {
namespace {

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t largest_transfer = 1u << 30;

HANDLE handle_of(file f) {
  return reinterpret_cast<HANDLE>(f);
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Windows' error numbers in Windows' own words, as UTF-8 like every text of the library.
class windows_category_type : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int code) const override {
    return system_words(static_cast<DWORD>(code), CP_UTF8);
  }
};

std::error_code error_of(DWORD code) {
  static const windows_category_type windows_category;
  return {static_cast<int>(code), windows_category};
}

std::error_code last_error() {
  return error_of(::GetLastError());
}

// The standard handle a stream name stands for. Descriptors above 2 have no handle the program
// could hold without the C runtime, which is not asked.
HANDLE standard_handle(int descriptor) {
  constexpr DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  return descriptor < 3 ? ::GetStdHandle(which[descriptor]) : nullptr;
}

bool is_handle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Marks a file to vanish when its last handle closes, or takes the mark off again.
bool set_delete_on_close(HANDLE handle, bool on) {
  FILE_DISPOSITION_INFO disposition{on};
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// A new file beside the one it replaces, marked to vanish should the process end before it is
// complete, however it ends.
HANDLE create_temporary(const std::string& path, std::string& temporary_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_path = path.substr(0, folder_length(path)) + temporary_name();
    HANDLE handle = ::CreateFileW(wide_path(temporary_path).c_str(), GENERIC_WRITE | DELETE, 0,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE &&
        (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS)) {
      continue;
    }
    // A file system without the mark still gets the file; it is removed on every failure here.
    if (handle != INVALID_HANDLE_VALUE) set_delete_on_close(handle, true);
    return handle;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

void secure_standard_streams() {}

input_file open_input(const std::string& path) {
  input_file input;
  HANDLE handle;
  if (auto descriptor = stream_descriptor(path)) {
    handle = standard_handle(*descriptor);
    if (!is_handle(handle)) {
      input.error = error_of(ERROR_INVALID_HANDLE);
      return input;
    }
    input.held = true;
  } else {
    // Backup semantics open a folder too, so that it is refused as one.
    handle = ::CreateFileW(wide_path(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      input.error = last_error();
      return input;
    }
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool disk =
      ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &information);
  if (disk && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!input.held) ::CloseHandle(handle);
    input.error = std::make_error_code(std::errc::is_a_directory);
    return input;
  }
  LARGE_INTEGER at{};
  // A stream held may stand anywhere in its file.
  if (disk && ::SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT)) {
    const std::uint64_t size =
        std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
    const auto from = static_cast<std::uint64_t>(at.QuadPart);
    input.size = size > from ? size - from : 0;
    input.whole_size = size;
  }
  input.f = reinterpret_cast<file>(handle);
  return input;
}

bool ended_as_opened(const input_file& input, std::error_code& error) {
  unsigned char beyond;
  const auto probe = read_some(input.f, &beyond, 1);
  if ((error = probe.error)) return false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle_of(input.f), &size)) {
    error = last_error();
    return false;
  }
  return probe.count == 0 && static_cast<std::uint64_t>(size.QuadPart) == input.whole_size;
}

transfer read_some(file f, unsigned char* into, std::size_t count) {
  if (is_console_input(handle_of(f))) {
    const auto typed = read_typed_text(handle_of(f), reinterpret_cast<char*>(into), count, true);
    return {typed.count, typed.error == ERROR_SUCCESS ? std::error_code() : error_of(typed.error)};
  }
  DWORD got = 0;
  DWORD wanted = static_cast<DWORD>(count < largest_transfer ? count : largest_transfer);
  if (::ReadFile(handle_of(f), into, wanted, &got, nullptr)) return {got, {}};
  // The writer of a pipe closing is the pipe's end, not a failure.
  if (::GetLastError() == ERROR_BROKEN_PIPE) return {};
  return {0, last_error()};
}

std::error_code write_all(file f, const unsigned char* from, std::size_t count) {
  while (count > 0) {
    DWORD put = 0;
    DWORD wanted = static_cast<DWORD>(count < largest_transfer ? count : largest_transfer);
    if (!::WriteFile(handle_of(f), from, wanted, &put, nullptr)) return last_error();
    if (put == 0) return error_of(ERROR_DISK_FULL);
    from += put;
    count -= put;
  }
  return {};
}

std::error_code close_file(file f) {
  return ::CloseHandle(handle_of(f)) ? std::error_code() : last_error();
}

bool is_terminal(file f) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle_of(f), &mode) != 0;
}

output_target open_output(const std::string& path) {
  output_target output;
  if (auto descriptor = stream_descriptor(path)) {
    HANDLE handle = standard_handle(*descriptor);
    if (is_handle(handle)) {
      output.f = reinterpret_cast<file>(handle);
      output.held = true;
    } else {
      output.error = error_of(ERROR_INVALID_HANDLE);
    }
    return output;
  }
  // Opening for no access reads what the path is (a disk file, a device such as NUL, a pipe)
  // without disturbing it. Nothing there yet is a new file.
  HANDLE handle = ::CreateFileW(wide_path(path).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    output.replaced_path = path;
    return output;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool disk =
      ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &information);
  ::CloseHandle(handle);
  if (!disk) {
    handle = ::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, share_all, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      output.error = last_error();
    } else {
      output.f = reinterpret_cast<file>(handle);
    }
  } else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    output.error = std::make_error_code(std::errc::is_a_directory);
  } else if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    // Moving a new file over a read-only one would get round the protection its owner chose.
    output.error = error_of(ERROR_ACCESS_DENIED);
  } else {
    output.replaced_path = path;
    output.replacing = true;
  }
  return output;
}

replacement replace_file(const std::string& path,
                         const std::function<std::error_code(file)>& write_content) {
  using step = replacement::step;
  std::string temporary_path;
  HANDLE handle = create_temporary(path, temporary_path);
  if (handle == INVALID_HANDLE_VALUE) return {step::create, last_error(), {}};
  std::error_code error = write_content(reinterpret_cast<file>(handle));
  if (!error && !::FlushFileBuffers(handle)) error = last_error();
  if (!error && !set_delete_on_close(handle, false)) error = last_error();
  if (error) {
    ::CloseHandle(handle);
    ::DeleteFileW(wide_path(temporary_path).c_str());
    return {step::write, error, {}};
  }
  ::CloseHandle(handle);
  // Write-through: the move is on the disk when this returns, with nothing left to sync.
  if (!::MoveFileExW(wide_path(temporary_path).c_str(), wide_path(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = last_error();
    ::DeleteFileW(wide_path(temporary_path).c_str());
    return {step::write, error, {}};
  }
  return {};
}

std::error_code check_replaceable(const std::string& path) {
  std::string temporary_path;
  HANDLE handle = create_temporary(path, temporary_path);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  ::CloseHandle(handle);  // marked to be deleted on close
  ::DeleteFileW(wide_path(temporary_path).c_str());
  return {};
}

}  // namespace gongjv::platform

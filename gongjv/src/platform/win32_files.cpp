/*
 * Does file and page work through Win32 calls, with each open file held as a HANDLE cast to the
 * platform's file value. Failed opens give no_file, other failed calls false, -1 or null. A file
 * from create_new can be filled by write_all, flushed by sync_file, closed, then moved over the
 * old one by replace_file; it is opened unshared, so the close must come before the move.
 */
#include <windows.h>

#include <cstdint>

#include "platform/platform.h"

namespace gongjv::platform {
namespace {

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t largest_transfer = 1u << 30;

HANDLE handle_of(file f) {
  return reinterpret_cast<HANDLE>(f);
}

file file_of(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? no_file : reinterpret_cast<file>(handle);
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

file open_to_read(const std::string& path, std::uint64_t& size) {
  HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return no_file;
  LARGE_INTEGER length{};
  // 0 also stands for a pipe, a device or a failed size query, so it does not prove the input
  // empty.
  size = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileSizeEx(handle, &length)
             ? static_cast<std::uint64_t>(length.QuadPart)
             : 0;
  return file_of(handle);
}

long long read_some(file f, unsigned char* into, std::size_t count) {
  DWORD got = 0;
  // One call asks for at most 1 GiB and may return less than asked, so a caller reads on until 0,
  // the end.
  DWORD wanted = static_cast<DWORD>(count < largest_transfer ? count : largest_transfer);
  if (::ReadFile(handle_of(f), into, wanted, &got, nullptr)) return got;
  // The writer of a pipe closing is the pipe's end, not a failure.
  return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool write_all(file f, const unsigned char* from, std::size_t count) {
  while (count > 0) {
    DWORD put = 0;
    DWORD wanted = static_cast<DWORD>(count < largest_transfer ? count : largest_transfer);
    // A successful write of 0 bytes counts as failure, or the loop might never end.
    if (!::WriteFile(handle_of(f), from, wanted, &put, nullptr) || put == 0) return false;
    from += put;
    count -= put;
  }
  return true;
}

bool sync_file(file f) {
  return ::FlushFileBuffers(handle_of(f)) != 0;
}

bool close_file(file f) {
  return ::CloseHandle(handle_of(f)) != 0;
}

output_path inspect_output(const std::string& path) {
  output_path output;
  output.replaced_path = path;
  // Opening for no access reads what the path is (a disk file, a device such as NUL, a pipe)
  // without disturbing it.
  HANDLE handle = ::CreateFileA(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return output;
  output.exists = true;
  BY_HANDLE_FILE_INFORMATION information{};
  // Backup semantics lets a directory open too, so its attribute is tested here: it exists but is
  // not regular.
  output.regular = ::GetFileType(handle) == FILE_TYPE_DISK &&
                   ::GetFileInformationByHandle(handle, &information) &&
                   !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  output.writable = output.regular && !(information.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  ::CloseHandle(handle);
  return output;
}

file open_to_write(const std::string& path) {
  // OPEN_EXISTING neither creates nor truncates, so old bytes past the last one written stay.
  return file_of(::CreateFileA(path.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
}

file create_new(const std::string& path, const std::string&, bool& taken) {
  HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  // Tells a name already in use from other failures, such as a missing folder.
  taken = handle == INVALID_HANDLE_VALUE &&
          (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS);
  return file_of(handle);
}

bool replace_file(const std::string& from, const std::string& to) {
  return ::MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool remove_file(const std::string& path) {
  return ::DeleteFileA(path.c_str()) != 0;
}

unsigned char* allocate_pages(std::size_t size) {
  return static_cast<unsigned char*>(
      ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

// MEM_RELEASE requires a size of 0 and frees the whole reservation, so the size passed in goes
// unused.
void release_pages(unsigned char* pages, std::size_t) {
  ::VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace gongjv::platform

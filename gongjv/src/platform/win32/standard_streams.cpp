/*
 * Hands out the process's standard handles as the platform's file values, and tells how many bytes
 * a disk file has left from its current position.
 */
#include "platform/standard_streams.h"

#include <windows.h>

namespace gongjv::platform {

file standard_input() {
  return reinterpret_cast<file>(::GetStdHandle(STD_INPUT_HANDLE));
}

file standard_output() {
  return reinterpret_cast<file>(::GetStdHandle(STD_OUTPUT_HANDLE));
}

bool bytes_left(file f, std::uint64_t& count) {
  const HANDLE handle = reinterpret_cast<HANDLE>(f);
  LARGE_INTEGER size{}, at{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size) ||
      !::SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT)) {
    return false;
  }
  // A position past the end gives 0: size 100 at 120 would otherwise wrap round.
  count = size.QuadPart > at.QuadPart ? static_cast<std::uint64_t>(size.QuadPart - at.QuadPart) : 0;
  return true;
}

}  // namespace gongjv::platform

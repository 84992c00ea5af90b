// Writing to a descriptor, shared by the file functions and the terminal session.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace gongjv::platform::posix {

// Linux moves at most this much in one read or write call.
inline constexpr std::size_t largest_transfer = 0x7FFFF000;

// Writes all count bytes, again after an interruption; 0 when they are written, and otherwise
// the errno of the failure (ENOSPC when the system takes nothing). Async-signal-safe.
inline int write_whole(int fd, const void* bytes, std::size_t count) noexcept {
  const char* from = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t put = ::write(fd, from, count < largest_transfer ? count : largest_transfer);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    from += put;
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace gongjv::platform::posix

/*
 * Hands out the standard descriptors and measures what a regular file still holds past its current
 * offset.
 */
#include "platform/standard_streams.h"

#include <sys/stat.h>
#include <unistd.h>

namespace gongjv::platform {

file standard_input() {
  return STDIN_FILENO;
}

file standard_output() {
  return STDOUT_FILENO;
}

bool bytes_left(file f, std::uint64_t& count) {
  const int fd = static_cast<int>(f);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return false;
  // An offset may lie past the end: at 120 of 100 bytes this gives 0, not a negative difference
  // wrapped to a huge count.
  count = status.st_size > at ? static_cast<std::uint64_t>(status.st_size - at) : 0;
  return true;
}

}  // namespace gongjv::platform

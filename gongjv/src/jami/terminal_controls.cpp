/*
 * Scans bytes for control characters, letting tab, newline and carriage return through, and stops
 * at the first one found.
 */
#include "jami/command_files.h"

namespace gongjv::detail {

bool holds_terminal_controls(const unsigned char* bytes, std::size_t count) noexcept {
  for (std::size_t at = 0; at < count; ++at) {
    const unsigned char byte = bytes[at];
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return true;
    if (byte == 0x7F) return true;
    // C2 80 to C2 9F is the UTF-8 form of U+0080 to U+009F. A C2 in last place is not counted.
    if (byte == 0xC2 && at + 1 < count && bytes[at + 1] >= 0x80 && bytes[at + 1] <= 0x9F) {
      return true;
    }
  }
  return false;
}

}  // namespace gongjv::detail

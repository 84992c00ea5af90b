// A shared library of the caller's own with gongjv linked into it, as a plugin would be.
#include "shared_wrapper.h"

#include <gongjv>
#include <string>

std::string wrapped_hex(const std::string& text) {
  return gongjv::jami::encryptToHex(text);
}

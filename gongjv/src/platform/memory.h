// Memory for a text whose length is learnt only by reading it to the end: it grows without its
// content being copied. Real on every build (posix_memory.cpp, win32_memory.cpp).
#pragma once

#include <cstddef>

namespace gongjv::platform {

struct growable_memory {
  unsigned char* data = nullptr;
  std::size_t size = 0;
};

// Makes memory hold size bytes, the first time included. The content stays, though its address
// may change; new bytes are untouched until written, so they cost nothing until then. False when
// the system has no more, the memory as it was.
bool grow(growable_memory& memory, std::size_t size);
void release(growable_memory& memory);

}  // namespace gongjv::platform

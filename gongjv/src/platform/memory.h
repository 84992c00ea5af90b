// Memory for large texts: real on every build (memory.cpp in posix/ and win32/).
#pragma once

#include <cstddef>

namespace gongjv::platform {

// Readies the untouched memory at data for being filled: backed by huge pages where the system
// offers them and mapped in one call, so that filling a large buffer costs no page fault per
// page. Advice only, taken for buffers of a few MiB and up, and not at all while
// GONGJV_NO_HUGE_PAGES is set (for comparison); the memory works the same without it.
void prepare_for_filling(void* data, std::size_t size);

// Memory for a text whose length may be learnt only by reading it to the end: it grows without
// its content being copied.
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

// Memory for large texts: real on every build (memory.cpp in posix/ and win32/).
#pragma once

#include <cstddef>
#include <cstdint>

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

// How much more memory the process may take, and which limit says so: the address space left
// under its limit, what its control group may still use (cgroup v2, or v1's memory controller;
// memory held only as reclaimable file cache counts as free), or the memory the system has
// available less a margin, whichever is least. SIZE_MAX and no name when none can be read.
struct memory_bound {
  std::size_t bytes = SIZE_MAX;
  const char* set_by = nullptr;  // "the address-space limit", ...
};
memory_bound memory_left();

}  // namespace gongjv::platform

#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace gongjv::platform {

bool grow(growable_memory& memory, std::size_t size) {
  void* pages = MAP_FAILED;
#ifdef MREMAP_MAYMOVE
  // Linux moves the pages themselves to a larger range: nothing is copied.
  if (memory.data) pages = ::mremap(memory.data, memory.size, size, MREMAP_MAYMOVE);
#endif
  if (pages == MAP_FAILED) {
    pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return false;
    if (memory.data) {
      std::memcpy(pages, memory.data, memory.size);
      ::munmap(memory.data, memory.size);
    }
  }
  memory = {static_cast<unsigned char*>(pages), size};
#ifdef MADV_HUGEPAGE
  // Filled a pipe's worth at a time, the memory would take a page fault every 4 KiB: most of
  // the time of reading a large text. Huge pages take one every 2 MiB.
  if (!std::getenv("GONGJV_NO_HUGE_PAGES")) ::madvise(pages, size, MADV_HUGEPAGE);
#endif
  return true;
}

void release(growable_memory& memory) {
  if (memory.data) ::munmap(memory.data, memory.size);
  memory = {};
}

}  // namespace gongjv::platform

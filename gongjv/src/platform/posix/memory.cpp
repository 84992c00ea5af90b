#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace gongjv::platform {

void prepare_for_filling(void* data, std::size_t size) {
  // Only whole huge pages inside the buffer can be given; the ends keep small pages.
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (start + size) & ~(huge_page - 1);
  if (last <= first || std::getenv("GONGJV_NO_HUGE_PAGES")) return;
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  // Each page fault is a trip through the kernel, dearer still in a virtual machine; one call
  // maps the whole buffer for about the cost of zeroing it. Kernels before 5.14 refuse the
  // advice, and the pages then come in as the buffer is filled.
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = start & ~(page - 1);
  ::madvise(reinterpret_cast<void*>(from), start + size - from, MADV_POPULATE_WRITE);
#endif
}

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

#include "platform/memory.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "translation.h"

namespace gongjv::platform {
namespace {

// Address space is plentiful on 64-bit Windows, and reserving it commits no memory: room to
// grow into without moving, up to this size.
constexpr std::size_t reserve_ahead = std::size_t{1} << 36;

// A reserved range of at least size bytes whose first size bytes are committed.
unsigned char* reserve_and_commit(std::size_t size) {
  void* range = nullptr;
  for (std::size_t reserved = std::max(size, reserve_ahead); !range && reserved >= size;
       reserved /= 2) {
    range = ::VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS);
  }
  if (range && !::VirtualAlloc(range, size, MEM_COMMIT, PAGE_READWRITE)) {
    ::VirtualFree(range, 0, MEM_RELEASE);
    range = nullptr;
  }
  return static_cast<unsigned char*>(range);
}

}  // namespace

// Large pages need a privilege that ordinary accounts lack: the buffer keeps normal pages.
void prepare_for_filling(void*, std::size_t) {}

bool grow(growable_memory& memory, std::size_t size) {
  // Committing pages that already are is allowed; beyond the reserved range it fails.
  if (memory.data && ::VirtualAlloc(memory.data, size, MEM_COMMIT, PAGE_READWRITE)) {
    memory.size = size;
    return true;
  }
  unsigned char* pages = reserve_and_commit(size);
  if (!pages) return false;
  if (memory.data) {
    std::memcpy(pages, memory.data, memory.size);
    ::VirtualFree(memory.data, 0, MEM_RELEASE);
  }
  memory = {pages, size};
  return true;
}

void release(growable_memory& memory) {
  if (memory.data) ::VirtualFree(memory.data, 0, MEM_RELEASE);
  memory = {};
}

// A job object's limit is left to the commit that fails; the physical memory free, less what the
// system keeps for everything else, is what a text may take without paging.
memory_bound memory_left() {
  constexpr DWORDLONG system_margin = DWORDLONG{256} << 20;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return {};
  const DWORDLONG free =
      status.ullAvailPhys > system_margin ? status.ullAvailPhys - system_margin : 0;
  return {static_cast<std::size_t>(std::min<DWORDLONG>(free, SIZE_MAX)),
          detail::tr_mark("the memory available")};
}

}  // namespace gongjv::platform

#include "platform/memory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "translation.h"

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

namespace {

// What the system must keep for everything else when the process takes the memory available.
constexpr std::uint64_t system_margin = std::uint64_t{256} << 20;

// The number at the start of a file, or after key in a file of "key value" lines; nothing for
// "max", a control group without a limit.
std::optional<std::uint64_t> number_in(const std::string& path, std::string_view key = {}) {
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    std::string_view rest = line;
    if (!key.empty()) {
      if (!rest.starts_with(key) || rest.size() == key.size() || rest[key.size()] != ' ') {
        continue;
      }
      rest.remove_prefix(key.size());
      rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error != std::errc()) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

void take_least(memory_bound& bound, std::uint64_t bytes, const char* set_by) {
  const std::size_t fitting = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX));
  if (fitting < bound.bytes) bound = {fitting, set_by};
}

// What a control group must keep beside the buffer: the process's other pages, its page tables
// and the kernel's buffers are charged to it too, and passing the limit by one page ends the
// process (the out-of-memory killer) rather than failing an allocation.
std::uint64_t group_margin(std::uint64_t left) {
  return std::max(std::uint64_t{8} << 20, left / 8);
}

// The limit of a control group less what it uses, its inactive file cache counted as free, and
// less the margin it keeps.
std::optional<std::uint64_t> left_in_group(const std::string& folder, const char* limit_file,
                                           const char* usage_file, const char* inactive_key) {
  const auto limit = number_in(folder + limit_file);
  const auto usage = number_in(folder + usage_file);
  // v1 says "no limit" with a number near 2^63.
  if (!limit || !usage || *limit >= (std::uint64_t{1} << 62)) return std::nullopt;
  const std::uint64_t cache = number_in(folder + "/memory.stat", inactive_key).value_or(0);
  const std::uint64_t used = *usage > cache ? *usage - cache : 0;
  const std::uint64_t left = *limit > used ? *limit - used : 0;
  return left > group_margin(left) ? left - group_margin(left) : 0;
}

// The least left in the process's control group and those above it.
void bound_by_control_groups(memory_bound& bound) {
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    // "0::/path" on cgroup v2; "4:memory:/path" (or "4:cpu,memory:/path") on v1.
    const auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    const bool v2 = controllers.empty();
    std::string mount = "/sys/fs/cgroup";
    if (!v2) {
      if (("," + controllers + ",").find(",memory,") == std::string::npos) continue;
      mount += "/memory";
    }
    for (;;) {
      const std::string folder = mount + (path == "/" ? "" : path);
      const auto left =
          v2 ? left_in_group(folder, "/memory.max", "/memory.current", "inactive_file")
             : left_in_group(folder, "/memory.limit_in_bytes", "/memory.usage_in_bytes",
                             "total_inactive_file");
      if (left) take_least(bound, *left, detail::tr_mark("the cgroup's memory limit"));
      if (path.empty() || path == "/") break;
      path.resize(std::max<std::size_t>(path.rfind('/'), 1));
    }
  }
}

}  // namespace

memory_bound memory_left() {
  memory_bound bound;
  struct rlimit space {};
  if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    // The address space the process has mapped already, in pages.
    const std::uint64_t pages = number_in("/proc/self/statm").value_or(0);
    const std::uint64_t used = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    take_least(bound, space.rlim_cur > used ? space.rlim_cur - used : 0,
               detail::tr_mark("the address-space limit"));
  }
  bound_by_control_groups(bound);
  if (const auto available = number_in("/proc/meminfo", "MemAvailable:")) {
    const std::uint64_t bytes = *available * 1024;
    take_least(bound, bytes > system_margin ? bytes - system_margin : 0,
               detail::tr_mark("the memory available"));
  }
  return bound;
}

}  // namespace gongjv::platform

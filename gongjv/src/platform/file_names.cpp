// The names both back ends give meaning to: stream names and temporary names.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <random>

#include "platform/files.h"

namespace gongjv::platform {

std::optional<int> stream_descriptor(std::string_view path) {
  constexpr std::string_view standard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (path == standard[descriptor]) return descriptor;
  }
  for (std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(folder)) continue;
    path.remove_prefix(folder.size());
    int descriptor = -1;
    auto [end, error] = std::from_chars(path.data(), path.data() + path.size(), descriptor);
    if (error == std::errc() && end == path.data() + path.size() && descriptor >= 0) {
      return descriptor;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::string temporary_name() {
  // One generator per thread: no lock, and no two threads share a state.
  thread_local std::mt19937_64 bits(
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  char digits[16];
  const auto length =
      static_cast<std::size_t>(std::to_chars(digits, digits + 16, bits(), 16).ptr - digits);
  // Leading zeros too, so that every name is as long.
  return ".jami-" + std::string(16 - length, '0') + std::string(digits, length) + ".tmp";
}

}  // namespace gongjv::platform

// Memory for a whole text, grown as it is read without copying what it holds, and never past
// the memory the process may use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/memory.h"

namespace gongjv::detail {

// The most a text may take: what the system lets the process have (platform::memory_left),
// or less when the environment variable GONGJV_MEMORY_LIMIT says so (bytes, or a number with
// K, M, G or T for binary multiples: 512M). A value that cannot be read is said once, through
// the message sink, and left out.
platform::memory_bound memory_allowed(std::size_t already_held);

// "512 MiB (the cgroup's memory limit)": the bound as a message names it.
std::string memory_bound_text(const platform::memory_bound& bound);

// The bytes of a text whose length may be learnt only by reading it, released on every path.
class text_memory {
 public:
  text_memory() = default;
  text_memory(const text_memory&) = delete;
  text_memory& operator=(const text_memory&) = delete;
  ~text_memory() { platform::release(memory_); }

  unsigned char* data() const { return memory_.data; }
  std::size_t size() const { return memory_.size; }

  // Room for at least size bytes; false when that passes the memory the process may use
  // (past_bound then tells which limit) or the system has no more, the content kept.
  bool make_room(std::size_t size) {
    if (size <= memory_.size) return true;
    if (!bound_) bound_ = memory_allowed(memory_.size);
    if (size > bound_->bytes) {
      past_bound_ = true;
      return false;
    }
    // Doubling keeps the moves few; near a memory limit smaller steps may still fit.
    for (std::size_t more = memory_.size;; more /= 2) {
      const std::size_t target = std::min(
          bound_->bytes,
          std::max(size, more <= SIZE_MAX - memory_.size ? memory_.size + more : SIZE_MAX));
      if (platform::grow(memory_, target)) return true;
      if (target == size) return false;
    }
  }

  // The limit a refused make_room would have passed; nothing when the system refused.
  std::optional<platform::memory_bound> past_bound() const {
    return past_bound_ ? bound_ : std::nullopt;
  }

 private:
  platform::growable_memory memory_;
  std::optional<platform::memory_bound> bound_;
  bool past_bound_ = false;
};

}  // namespace gongjv::detail

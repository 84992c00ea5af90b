// Memory for a whole text, grown as it is read without copying what it holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/memory.h"

namespace gongjv::detail {

// The bytes of a text whose length may be learnt only by reading it, released on every path.
class text_memory {
 public:
  text_memory() = default;
  text_memory(const text_memory&) = delete;
  text_memory& operator=(const text_memory&) = delete;
  ~text_memory() { platform::release(memory_); }

  unsigned char* data() const { return memory_.data; }
  std::size_t size() const { return memory_.size; }

  // Room for at least size bytes; false when the system has no more, the content kept.
  bool make_room(std::size_t size) {
    if (size <= memory_.size) return true;
    // Doubling keeps the moves few; near a memory limit smaller steps may still fit.
    for (std::size_t more = memory_.size;; more /= 2) {
      const std::size_t target =
          std::max(size, more <= SIZE_MAX - memory_.size ? memory_.size + more : SIZE_MAX);
      if (platform::grow(memory_, target)) return true;
      if (target == size) return false;
    }
  }

 private:
  platform::growable_memory memory_;
};

}  // namespace gongjv::detail

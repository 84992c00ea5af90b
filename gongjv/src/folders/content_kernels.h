// The words of a file's content and the bulk loops over them, one set per instruction set. Each
// set gives the words content_word defines, so that the content stays one stored format on every
// machine; content.cpp does the bytes of a word cut by an offset or the end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "folders/content.h"

namespace gongjv::folders {

// An odd multiplier (the golden ratio's) and the constants of a 64-bit finalizer whose outputs
// pass for random.
constexpr std::uint64_t golden = 0x9e3779b97f4a7c15;
constexpr std::uint64_t mix_one = 0xbf58476d1ce4e5b9;
constexpr std::uint64_t mix_two = 0x94d049bb133111eb;

// Word index of a file's content, which the file holds little-endian at offset 8 * index. Both
// halves of the key enter, the second past a multiply, so that no two keys give content shifted
// or permuted against each other.
inline std::uint64_t content_word(const file_key& key, std::uint64_t index) {
  std::uint64_t x = (index * golden) ^ key.low;
  x ^= x >> 32;
  x *= mix_one;
  x ^= key.high;
  x ^= x >> 29;
  x *= mix_two;
  return x ^ (x >> 32);
}

inline void store_word(char* out, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(out, &word, sizeof word);
}

inline std::uint64_t load_word(const char* in) {
  std::uint64_t word;
  std::memcpy(&word, in, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

struct content_kernels {
  const char* name;
  // Words index, index + 1, ... into out[0, 8 * words).
  void (*fill)(const file_key& key, std::uint64_t index, char* out, std::size_t words);
  // How many of the words at data[0, 8 * words) equal the content's from index on, before the
  // first that does not: the check's compare, with no buffer between generator and reader.
  std::size_t (*matching)(const file_key& key, std::uint64_t index, const char* data,
                          std::size_t words);
  // Whether this CPU has the instructions the set needs.
  bool (*runs_here)();
};

extern const content_kernels scalar_content_kernels;
// Built for x86-64 alone, where GONGJV_X86_64_KERNELS is defined.
extern const content_kernels avx2_content_kernels;

// Every set this CPU runs, fastest last (for tests and benchmarks), and the fastest.
std::span<const content_kernels* const> runnable_content_kernels();
const content_kernels& fastest_content_kernels();

}  // namespace gongjv::folders

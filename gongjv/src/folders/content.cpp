#include "folders/content.h"

#include <algorithm>
#include <cstring>
#include <gongjv>
#include <vector>

#include "folders/content_kernels.h"

namespace gongjv::folders {

namespace {

__extension__ typedef unsigned __int128 wide;

constexpr std::uint64_t mixed(std::uint64_t x) {
  x ^= x >> 30;
  x *= mix_one;
  x ^= x >> 27;
  x *= mix_two;
  return x ^ (x >> 31);
}

// Fixed point with 62 fractional bits: 1 is one_fixed, and values below 4 fit.
constexpr int fraction_bits = 62;
constexpr std::uint64_t one_fixed = std::uint64_t{1} << fraction_bits;
// A size's base-2 logarithm carries this many fractional bits.
constexpr int log_bits = 32;

constexpr std::uint64_t square_root(wide n) {
  wide root = 0;
  for (wide bit = wide{1} << 126; bit != 0; bit >>= 2) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  return static_cast<std::uint64_t>(root);
}

struct power_table {
  // 2^(2^-(j+1)) in fixed point, j = 0 .. log_bits - 1.
  std::uint64_t roots[log_bits];
  constexpr power_table() : roots{} {
    std::uint64_t value = 2 * one_fixed;
    for (auto& root : roots) {
      value = square_root(wide{value} << fraction_bits);
      root = value;
    }
  }
};
constexpr power_table powers;

constexpr std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::uint64_t>((wide{a} * b) >> fraction_bits);
}

// log2(n) with log_bits fractional bits, n >= 1: the integer part from the highest bit, each
// fractional bit from squaring the mantissa.
constexpr std::uint64_t log2_fixed(wide n) {
  int whole = 0;
  while ((n >> whole) > 1) ++whole;
  std::uint64_t mantissa = whole >= fraction_bits
                               ? static_cast<std::uint64_t>(n >> (whole - fraction_bits))
                               : static_cast<std::uint64_t>(n << (fraction_bits - whole));
  std::uint64_t result = static_cast<std::uint64_t>(whole) << log_bits;
  for (int bit = log_bits - 1; bit >= 0; --bit) {
    mantissa = times(mantissa, mantissa);
    if (mantissa >= 2 * one_fixed) {
      mantissa >>= 1;
      result |= std::uint64_t{1} << bit;
    }
  }
  return result;
}

// floor(2^(l / 2^log_bits)), for l below 65 << log_bits.
constexpr wide exp2_fixed(std::uint64_t l) {
  std::uint64_t mantissa = one_fixed;
  for (int bit = 0; bit < log_bits; ++bit) {
    if ((l >> (log_bits - 1 - bit)) & 1) mantissa = times(mantissa, powers.roots[bit]);
  }
  const int whole = static_cast<int>(l >> log_bits);
  return whole >= fraction_bits ? wide{mantissa} << (whole - fraction_bits)
                                : wide{mantissa} >> (fraction_bits - whole);
}

}  // namespace

file_key key_of_file(std::uint64_t seed, std::string_view path) {
  // Two lanes of different starting points; each 8 bytes of the path, then its length, pass
  // through the finalizer in both.
  std::uint64_t high = mixed(seed ^ 0x6b65795f68696768);
  std::uint64_t low = mixed(seed ^ 0x6b65795f6c6f7721) + golden;
  const auto absorb = [&](std::uint64_t word) {
    high = mixed(high ^ word);
    low = mixed((low + word) * golden);
  };
  std::size_t at = 0;
  for (; at < path.size(); at += 8) {
    std::uint64_t word = 0;
    const std::size_t bytes = std::min<std::size_t>(8, path.size() - at);
    for (std::size_t i = 0; i < bytes; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(path[at + i])} << (8 * i);
    }
    absorb(word);
  }
  absorb(path.size());
  return {mixed(high ^ low), low ^ mixed(high)};
}

void fill_content(const file_key& key, std::uint64_t offset, char* out, std::size_t size) {
  std::uint64_t index = offset / 8;
  const std::size_t skip = offset % 8;
  if (skip != 0 && size != 0) {
    char word[8];
    store_word(word, content_word(key, index++));
    const std::size_t bytes = std::min(size, 8 - skip);
    std::memcpy(out, word + skip, bytes);
    out += bytes;
    size -= bytes;
  }
  const std::size_t words = size / 8;
  fastest_content_kernels().fill(key, index, out, words);
  if (size % 8 != 0) {
    char word[8];
    store_word(word, content_word(key, index + words));
    std::memcpy(out + 8 * words, word, size % 8);
  }
}

std::size_t matching_bytes(const file_key& key, std::uint64_t offset, const char* data,
                           std::size_t size) {
  // The bytes at from of a word cut by the offset or the end, against the word's from skip on.
  const auto partial = [&](const char* from, std::uint64_t index, std::size_t skip,
                           std::size_t bytes) {
    char word[8];
    store_word(word, content_word(key, index));
    return static_cast<std::size_t>(std::mismatch(from, from + bytes, word + skip).first - from);
  };
  std::uint64_t index = offset / 8;
  std::size_t head = 0;
  if (const std::size_t skip = offset % 8; skip != 0 && size != 0) {
    head = std::min(size, 8 - skip);
    if (const std::size_t same = partial(data, index++, skip, head); same != head) return same;
  }
  const char* const words_at = data + head;
  const std::size_t words = (size - head) / 8;
  const std::size_t same = fastest_content_kernels().matching(key, index, words_at, words);
  if (same != words) return head + 8 * same + partial(words_at + 8 * same, index + same, 0, 8);
  const std::size_t rest = (size - head) % 8;
  return size - rest + partial(words_at + 8 * words, index + words, 0, rest);
}

std::uint64_t size_of_file(const file_key& key, std::uint64_t smallest, std::uint64_t largest) {
  if (largest <= smallest) return smallest;
  // Sizes plus one are drawn, so that 0 may be one: their logarithm is uniform over
  // [log2(smallest + 1), log2(largest + 2)), and the size is the power's floor, less one.
  const std::uint64_t low = log2_fixed(wide{smallest} + 1);
  const std::uint64_t high = log2_fixed(wide{largest} + 2);
  const std::uint64_t draw = mixed(key.high ^ mixed(key.low ^ 0x73697a65));
  // Where the logarithms lie too close for their fractional bits, the density of a log-uniform
  // draw is the same to a part in thousands over the range: uniform.
  if (high - low < std::uint64_t{1} << 20) return smallest + draw % (largest - smallest + 1);
  const wide size = exp2_fixed(low + draw % (high - low)) - 1;
  return static_cast<std::uint64_t>(std::clamp<wide>(size, smallest, largest));
}

namespace {

void scalar_fill(const file_key& of, std::uint64_t index, char* out, std::size_t words) {
  const file_key key = of;  // out may alias it for all the compiler knows
  for (std::size_t i = 0; i < words; ++i) store_word(out + 8 * i, content_word(key, index + i));
}

std::size_t scalar_matching(const file_key& key, std::uint64_t index, const char* data,
                            std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) {
    if (load_word(data + 8 * i) != content_word(key, index + i)) return i;
  }
  return words;
}

// Slowest first.
std::vector<const content_kernels*> detect() {
  std::vector<const content_kernels*> found{&scalar_content_kernels};
#ifdef GONGJV_X86_64_KERNELS
  // The first caller may be a static constructor that runs before the CPU is identified.
  __builtin_cpu_init();
  if (avx2_content_kernels.runs_here()) found.push_back(&avx2_content_kernels);
#endif
  return found;
}

const std::vector<const content_kernels*>& runnable() {
  static const std::vector<const content_kernels*> kernels = detect();
  return kernels;
}

}  // namespace

const content_kernels scalar_content_kernels{"scalar", scalar_fill, scalar_matching,
                                             [] { return true; }};

std::span<const content_kernels* const> runnable_content_kernels() {
  return runnable();
}

const content_kernels& fastest_content_kernels() {
  static const content_kernels& fastest = *runnable().back();
  return fastest;
}

}  // namespace gongjv::folders

namespace gongjv {

unsigned long long tree_file_size(const tree_files& files, std::string_view path) {
  return folders::size_of_file(folders::key_of_file(files.seed, path), files.smallest,
                               files.largest);
}

void tree_file_content(unsigned long long seed, std::string_view path, unsigned long long offset,
                       char* out, std::size_t size) {
  folders::fill_content(folders::key_of_file(seed, path), offset, out, size);
}

}  // namespace gongjv

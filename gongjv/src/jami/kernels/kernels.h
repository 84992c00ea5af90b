// The bulk loops of the envelope rounds and of the hex form, one set per instruction set.
// Each bulk function handles whole blocks from the end where its walk starts and returns how
// many bytes it did; the scalar steps in envelope.cpp and hex_form.cpp finish the rest, so
// every path shares one definition of the byte-level result.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace gongjv::detail {

// What a forward round carries along its walk: the last output byte (the running XOR of
// layer 4) and the XOR of the outputs so far (the checksum of layer 5).
struct forward_state {
  unsigned char running = 0;
  unsigned char checksum = 0;
};

struct cipher_kernels {
  const char* name;  // as GONGJV_KERNELS names it
  // A forward round whose input lies back to front at data[0, m), or front to back at
  // source[0, m) when source is not null (the first round, which copies as it goes): output
  // bytes 0, 1, ... go to data[0], data[1], ...
  std::size_t (*encrypt_up)(const unsigned char* source, unsigned char* data, std::size_t m,
                            forward_state& state);
  // A forward round whose input lies front to back at data[0, m): the walk starts at the top,
  // input byte j gives output byte m - 1 - j, written to data[j + 1].
  std::size_t (*encrypt_down)(unsigned char* data, std::size_t m, forward_state& state);
  // An inverse round over the body data[0, n) (front to back, its checksum at data[n]): the
  // walk starts at the top and writes output byte n - 1 - k to data[k]. It never touches
  // data[0], whose neighbour below is not part of the body. sum collects the bytes read.
  std::size_t (*decrypt_down)(unsigned char* data, std::size_t n, unsigned char& sum);
  // An inverse round over n + 1 bytes lying back to front at data (checksum at data[0]), or
  // front to back at source[0, n + 1) when source is not null (the first round, which copies
  // as it goes): output byte p goes to data[p], from input bytes n - 1 - p and n - 2 - p.
  // Stops short of the last, whose neighbour lies outside. sum collects input byte n - 1 - p
  // for every p done.
  std::size_t (*decrypt_up)(const unsigned char* source, unsigned char* data, std::size_t n,
                            unsigned char& sum);
  std::size_t (*to_hex)(const unsigned char* bytes, std::size_t n, char* text);
  // Decodes text[0, 2n) into bytes[0, n); bad gets a nonzero bit for any non-digit seen.
  std::size_t (*from_hex)(const char* text, std::size_t n, unsigned char* bytes,
                          unsigned char& bad);
  // Reverses whole blocks from both ends of data[0, n) inward; returns the bytes done at each
  // end, leaving the middle.
  std::size_t (*reverse)(unsigned char* data, std::size_t n);
  // Whether this CPU has the instructions the set needs.
  bool (*runs_here)();
};

// The kernels in use, chosen on first use: the set GONGJV_KERNELS names (scalar, avx2-aes,
// avx2-gfni, avx512) when this CPU runs it, otherwise the fastest it runs.
const cipher_kernels& active_kernels();

// Every set this CPU can run, fastest last; and a way to pick one for the whole program, from
// any thread, for tests and benchmarks.
std::span<const cipher_kernels* const> runnable_kernels();
void use_kernels(const cipher_kernels& kernels);

// The XOR of the eight bytes of w: what the kernels fold their checksums down to.
constexpr unsigned char fold_word(std::uint64_t w) {
  w ^= w >> 32;
  w ^= w >> 16;
  w ^= w >> 8;
  return static_cast<unsigned char>(w);
}

// Reverses data[0, n) in place.
inline void reverse_bytes(unsigned char* data, std::size_t n) {
  const std::size_t done = active_kernels().reverse(data, n);
  std::reverse(data + done, data + n - done);
}

extern const cipher_kernels scalar_kernels;
// Built for x86-64 alone, where GONGJV_X86_64_KERNELS is defined.
extern const cipher_kernels avx2_aes_kernels;
extern const cipher_kernels avx2_gfni_kernels;
extern const cipher_kernels avx512_kernels;

}  // namespace gongjv::detail

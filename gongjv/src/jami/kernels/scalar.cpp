// The portable path: eight bytes to a 64-bit word. The per-byte maps stay table lookups, but
// the running XOR becomes three shift-and-XOR steps per word with one carried byte, the
// checksum one XOR per word, and every load and store a whole word.
#include <bit>
#include <cstdint>
#include <cstring>

#include "jami/kernels/hex_tables.h"
#include "jami/kernels/kernels.h"
#include "jami/kernels/tables.h"

namespace gongjv::detail {
namespace {

using word = std::uint64_t;
constexpr std::size_t word_size = sizeof(word);
constexpr word every_byte = 0x0101010101010101;
constexpr bool little_endian = std::endian::native == std::endian::little;

word load(const unsigned char* p) {
  word w;
  std::memcpy(&w, p, word_size);
  return w;
}

void store(unsigned char* p, word w) {
  std::memcpy(p, &w, word_size);
}

word byte_reversed(word w) {
  w = (w >> 32) | (w << 32);
  w = ((w & 0xFFFF0000FFFF0000) >> 16) | ((w & 0x0000FFFF0000FFFF) << 16);
  return ((w & 0xFF00FF00FF00FF00) >> 8) | ((w & 0x00FF00FF00FF00FF) << 8);
}

unsigned char byte_of(word w, std::size_t k) {
  return static_cast<unsigned char>(w >> (8 * k));
}

// Layers 1 and 3 on the word's bytes, byte k taking the position positions(k).
template <typename Positions>
word forward_bytes(word in, Positions positions) {
  word out = 0;
  for (std::size_t k = 0; k < word_size; ++k) {
    const auto position = static_cast<unsigned char>(positions(k));
    out |= word{layer3_forward_table[layer1_forward_table[byte_of(in, k)] ^ position]} << (8 * k);
  }
  return out;
}

// Inverse layers 3 and 1 on the word's bytes, byte k taking the position positions(k).
template <typename Positions>
word inverse_bytes(word in, Positions positions) {
  word out = 0;
  for (std::size_t k = 0; k < word_size; ++k) {
    const auto position = static_cast<unsigned char>(positions(k));
    out |= word{layer1_inverse_table[layer3_inverse_table[byte_of(in, k)] ^ position]} << (8 * k);
  }
  return out;
}

std::size_t encrypt_up(const unsigned char* source, unsigned char* data, std::size_t m,
                       forward_state& state) {
  if (!little_endian) return 0;
  word running = state.running * every_byte, checksum = 0;
  std::size_t i = 0;
  for (; i + word_size <= m; i += word_size) {
    // Back to front: byte k of the word is input position m - 1 - i - k.
    const word in = source ? byte_reversed(load(source + m - i - word_size)) : load(data + i);
    word c = forward_bytes(in, [&](std::size_t k) { return m - 1 - i - k; });
    c ^= c << 8;
    c ^= c << 16;
    c ^= c << 32;
    c ^= running;
    running = (c >> 56) * every_byte;
    store(data + i, c);
    checksum ^= c;
  }
  state.running = static_cast<unsigned char>(running);
  state.checksum ^= fold_word(checksum);
  return i;
}

std::size_t encrypt_down(unsigned char* data, std::size_t m, forward_state& state) {
  if (!little_endian) return 0;
  word running = state.running * every_byte, checksum = 0;
  std::size_t done = 0;
  for (; done + word_size <= m; done += word_size) {
    const std::size_t j = m - done - word_size;
    // The walk runs downward, so the running XOR runs from the word's top byte down.
    word c = forward_bytes(load(data + j), [&](std::size_t k) { return j + k; });
    c ^= c >> 8;
    c ^= c >> 16;
    c ^= c >> 32;
    c ^= running;
    running = (c & 0xFF) * every_byte;
    store(data + j + 1, c);
    checksum ^= c;
  }
  state.running = static_cast<unsigned char>(running);
  state.checksum ^= fold_word(checksum);
  return done;
}

std::size_t decrypt_down(unsigned char* data, std::size_t n, unsigned char& sum) {
  if (!little_endian) return 0;
  word read = 0;
  std::size_t done = 0;
  for (; done + word_size < n; done += word_size) {
    const std::size_t k = n - done - word_size;
    const word body = load(data + k);
    read ^= body;
    const word diffused = body ^ load(data + k - 1);
    store(data + k, inverse_bytes(diffused, [&](std::size_t b) { return n - 1 - k - b; }));
  }
  sum ^= fold_word(read);
  return done;
}

std::size_t decrypt_up(const unsigned char* source, unsigned char* data, std::size_t n,
                       unsigned char& sum) {
  if (!little_endian) return 0;
  word read = 0;
  std::size_t p = 0;
  for (; p + word_size < n; p += word_size) {
    const word body = source ? byte_reversed(load(source + n - p - word_size)) : load(data + p + 1);
    const word above =
        source ? byte_reversed(load(source + n - p - word_size - 1)) : load(data + p + 2);
    read ^= body;
    const word diffused = body ^ above;
    store(data + p, inverse_bytes(diffused, [&](std::size_t b) { return p + b; }));
  }
  sum ^= fold_word(read);
  return p;
}

// Four bytes to eight digits per store, by arithmetic on the word: each byte spread to 16 bits,
// its nibbles placed high digit first, and 7 more added to the digits above 9 (those whose
// value plus 6 reaches 16).
std::size_t to_hex(const unsigned char* bytes, std::size_t n, char* text) {
  if (!little_endian) return 0;
  constexpr word low_nibbles = 0x000F000F000F000F, every_digit = 0x0101010101010101;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t four;
    std::memcpy(&four, bytes + i, sizeof four);
    word spread = four;
    spread = (spread | spread << 16) & 0x0000FFFF0000FFFF;
    spread = (spread | spread << 8) & 0x00FF00FF00FF00FF;
    const word nibbles = ((spread >> 4) & low_nibbles) | ((spread & low_nibbles) << 8);
    const word letters = ((nibbles + 6 * every_digit) >> 4) & every_digit;
    const word digits = nibbles + '0' * every_digit + 7 * letters;
    std::memcpy(text + 2 * i, &digits, word_size);
  }
  return i;
}

// Eight digits to four bytes per store.
std::size_t from_hex(const char* text, std::size_t n, unsigned char* bytes, unsigned char& bad) {
  if (!little_endian) return 0;
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  std::uint32_t classes = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t out = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint32_t high = hex_digit_values[in[2 * (i + k)]];
      const std::uint32_t low = hex_digit_values[in[2 * (i + k) + 1]];
      classes |= high | low;
      out |= ((high << 4) | low) << (8 * k);
    }
    std::memcpy(bytes + i, &out, sizeof out);
  }
  bad |= static_cast<unsigned char>(classes);
  return i;
}

std::size_t reverse(unsigned char* data, std::size_t n) {
  std::size_t done = 0;
  for (; 2 * (done + word_size) <= n; done += word_size) {
    const word front = load(data + done), back = load(data + n - done - word_size);
    store(data + done, byte_reversed(back));
    store(data + n - done - word_size, byte_reversed(front));
  }
  return done;
}

bool runs_anywhere() {
  return true;
}

}  // namespace

const cipher_kernels scalar_kernels = {"scalar", encrypt_up, encrypt_down, decrypt_down, decrypt_up,
                                       to_hex,   from_hex,   reverse,      runs_anywhere};

}  // namespace gongjv::detail

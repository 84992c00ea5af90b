// The byte maps of layers 1 and 3 as GF(2) affine maps around the field inverse, in the form
// the GF2P8AFFINE instructions take: an 8x8 bit matrix in a 64-bit word and a constant byte.
// The AES S-box is the affine map aes_affine after the inverse in GF(2^8), so layer 3's
// rotation and mask fold into one affine-of-inverse step, and its inverse into an affine step
// followed by the inverse.
#pragma once

#include <bit>
#include <cstdint>

#include "jami/kernels/tables.h"

namespace gongjv::detail::affine {

using byte = unsigned char;

constexpr byte rotl(byte b, int k) {
  return std::rotl(b, k);
}
constexpr byte rotr(byte b, int k) {
  return std::rotr(b, k);
}

// FIPS-197's affine transformation without its constant 0x63.
constexpr byte aes_linear(byte b) {
  return b ^ rotl(b, 1) ^ rotl(b, 2) ^ rotl(b, 3) ^ rotl(b, 4);
}

constexpr byte aes_linear_inverse(byte b) {
  for (unsigned x = 0; x < 256; ++x) {
    if (aes_linear(static_cast<byte>(x)) == b) return static_cast<byte>(x);
  }
  return 0;
}

// The matrix of a linear byte map: byte 7 - i of the word selects the input bits that make
// output bit i.
template <typename Linear>
constexpr std::uint64_t matrix(Linear map) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) {
    std::uint64_t row = 0;
    for (int j = 0; j < 8; ++j) {
      if ((map(static_cast<byte>(1 << j)) >> i) & 1) row |= std::uint64_t{1} << j;
    }
    word |= row << (8 * (7 - i));
  }
  return word;
}

constexpr std::uint64_t identity = matrix([](byte b) { return b; });

// Forward: layer 1 before the position byte, layer 3 after it (affine of the inverse).
constexpr std::uint64_t layer1_matrix = matrix([](byte b) { return rotr(b, 1); });
constexpr byte layer1_constant = bitwise_mask;
constexpr std::uint64_t layer3_matrix = matrix([](byte b) { return rotl(aes_linear(b), 2); });
constexpr byte layer3_constant = rotl(0x63, 2) ^ sbox_mask;

// Inverse: layer 3 is an affine map, then the field inverse; layer 1 after the position byte.
constexpr std::uint64_t layer3_inverse_matrix =
    matrix([](byte b) { return aes_linear_inverse(rotr(b, 2)); });
constexpr byte layer3_inverse_constant = aes_linear_inverse(rotr(sbox_mask, 2) ^ 0x63);
constexpr std::uint64_t layer1_inverse_matrix = matrix([](byte b) { return rotl(b, 1); });
constexpr byte layer1_inverse_constant = rotl(bitwise_inverse_mask, 4);

// The running XOR of the eight bytes of a word in two affine steps, each with a word of data as
// its matrix: the first turns the word's 8 x 8 bits over, so that byte k holds bit 7 - k of
// every input byte; the second XORs, for output byte k, the bits of the input bytes at or
// before k (up) or at or after k (down).
constexpr std::uint64_t turn_over = 0x0102040810204080;     // byte k: bit 7 - k
constexpr std::uint64_t running_up = 0xFFFEFCF8F0E0C080;    // byte k: bits 7 - k to 7
constexpr std::uint64_t running_down = 0x0103070F1F3F7FFF;  // byte k: bits 0 to 7 - k

}  // namespace gongjv::detail::affine

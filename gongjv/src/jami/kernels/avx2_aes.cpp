// AVX2 with AES-NI: the S-box is the SubBytes step of the last AES round (with a zero round
// key), its ShiftRows undone by a byte shuffle beforehand; the rotations and masks of layers 1
// and 3 are shifts and XORs.
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "jami/kernels/hex_tables.h"
#include "jami/kernels/kernels.h"
#include "jami/kernels/tables.h"

#define GONGJV_AVX2_TARGET __attribute__((target("avx2,aes")))

namespace gongjv::detail {
namespace {

// AES keeps its state by columns: byte r + 4c is row r, column c. ShiftRows moves row r left
// by r columns; these orders undo it (before the last encryption round) or its inverse (before
// the last decryption round).
constexpr auto row_shift_order(int direction) {
  std::array<char, 16> order{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c)
      order[r + 4 * c] = static_cast<char>(r + 4 * ((c + 4 + direction * r) % 4));
  }
  return order;
}
constexpr auto undo_shift_rows = row_shift_order(-1);
constexpr auto undo_inverse_shift_rows = row_shift_order(+1);

GONGJV_AVX2_TARGET inline __m256i both_lanes(const std::array<char, 16>& bytes) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

template <int k>
GONGJV_AVX2_TARGET inline __m256i rotate_left(__m256i x) {
  const __m256i high =
      _mm256_and_si256(_mm256_slli_epi16(x, k), _mm256_set1_epi8(static_cast<char>(0xFF << k)));
  const __m256i low = _mm256_and_si256(_mm256_srli_epi16(x, 8 - k), _mm256_set1_epi8((1 << k) - 1));
  return _mm256_or_si256(high, low);
}

// The AES round's last step on each 16-byte half.
template <bool inverse>
GONGJV_AVX2_TARGET inline __m256i substitute(__m256i x) {
  const __m256i ordered =
      _mm256_shuffle_epi8(x, both_lanes(inverse ? undo_inverse_shift_rows : undo_shift_rows));
  const __m128i low = _mm256_castsi256_si128(ordered), high = _mm256_extracti128_si256(ordered, 1);
  const __m128i zero = _mm_setzero_si128();
  if constexpr (inverse) {
    return _mm256_setr_m128i(_mm_aesdeclast_si128(low, zero), _mm_aesdeclast_si128(high, zero));
  } else {
    return _mm256_setr_m128i(_mm_aesenclast_si128(low, zero), _mm_aesenclast_si128(high, zero));
  }
}

// The running XOR of the bytes inside each 64-bit word, upward or downward: three shifts.
template <bool up>
GONGJV_AVX2_TARGET inline __m256i xor_within_words(__m256i x) {
  for (int shift : {8, 16, 32}) {
    x = _mm256_xor_si256(x, up ? _mm256_slli_epi64(x, shift) : _mm256_srli_epi64(x, shift));
  }
  return x;
}

GONGJV_AVX2_TARGET inline __m256i forward_bytes(__m256i in, __m256i positions) {
  const __m256i mixed =
      _mm256_xor_si256(rotate_left<7>(in), _mm256_set1_epi8(static_cast<char>(bitwise_mask)));
  const __m256i substituted = substitute<false>(_mm256_xor_si256(mixed, positions));
  return _mm256_xor_si256(rotate_left<2>(substituted),
                          _mm256_set1_epi8(static_cast<char>(sbox_mask)));
}

GONGJV_AVX2_TARGET inline __m256i inverse_bytes(__m256i diffused, __m256i positions) {
  const __m256i unmixed =
      rotate_left<6>(_mm256_xor_si256(diffused, _mm256_set1_epi8(static_cast<char>(sbox_mask))));
  const __m256i unsubstituted = _mm256_xor_si256(substitute<true>(unmixed), positions);
  // rotl4(rotr3(b) ^ inverse mask) is rotl1(b) ^ rotl4(inverse mask).
  return _mm256_xor_si256(rotate_left<1>(unsubstituted),
                          _mm256_set1_epi8(static_cast<char>(std::rotl(bitwise_inverse_mask, 4))));
}

#include "jami/kernels/avx2_rounds.h"

bool runs_here() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("aes");
}

}  // namespace

const cipher_kernels avx2_aes_kernels = {"avx2-aes",   encrypt_up, encrypt_down,
                                         decrypt_down, decrypt_up, to_hex,
                                         from_hex,     reverse,    runs_here};

}  // namespace gongjv::detail

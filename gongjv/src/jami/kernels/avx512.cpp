// AVX-512 (BW, VBMI) with GFNI: 64 bytes per step. Layer 1 is one affine step, layer 3 one
// affine-of-inverse step; the running XOR is three shifts inside each 64-bit word, a scan
// across the eight words and one carried byte between blocks.
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start from a deliberately undefined vector and then warn about
// it once inlined (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "jami/kernels/affine.h"
#include "jami/kernels/hex_tables.h"
#include "jami/kernels/kernels.h"

#define GONGJV_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni")))

namespace gongjv::detail {
namespace {

constexpr std::size_t block = 64;

GONGJV_AVX512 inline __m512i matrix(std::uint64_t m) {
  return _mm512_set1_epi64(static_cast<long long>(m));
}

// The lane numbers 0 to 63, as position offsets within a block.
GONGJV_AVX512 inline __m512i lane_numbers() {
  alignas(64) unsigned char lanes[block];
  for (unsigned i = 0; i < block; ++i) lanes[i] = static_cast<unsigned char>(i);
  return _mm512_load_si512(lanes);
}

GONGJV_AVX512 inline __m512i forward_bytes(__m512i in, __m512i positions) {
  const __m512i mixed =
      _mm512_gf2p8affine_epi64_epi8(in, matrix(affine::layer1_matrix), affine::layer1_constant);
  return _mm512_gf2p8affineinv_epi64_epi8(_mm512_xor_si512(mixed, positions),
                                          matrix(affine::layer3_matrix), affine::layer3_constant);
}

GONGJV_AVX512 inline __m512i inverse_bytes(__m512i diffused, __m512i positions) {
  const __m512i unmixed = _mm512_gf2p8affine_epi64_epi8(
      diffused, matrix(affine::layer3_inverse_matrix), affine::layer3_inverse_constant);
  const __m512i unsubstituted =
      _mm512_gf2p8affineinv_epi64_epi8(unmixed, matrix(affine::identity), 0);
  return _mm512_gf2p8affine_epi64_epi8(_mm512_xor_si512(unsubstituted, positions),
                                       matrix(affine::layer1_inverse_matrix),
                                       affine::layer1_inverse_constant);
}

// The running XOR of the bytes inside each 64-bit word, upward or downward.
template <bool up>
GONGJV_AVX512 inline __m512i xor_within_words(__m512i x) {
  const __m512i bits = _mm512_gf2p8affine_epi64_epi8(matrix(affine::turn_over), x, 0);
  return _mm512_gf2p8affine_epi64_epi8(matrix(up ? affine::running_up : affine::running_down), bits,
                                       0);
}

// The running XOR over the block from lane 0 upward (up) or from lane 63 downward, starting
// from carry (the previous output byte in every lane). carry becomes this block's last output.
// Each word runs on its own; then the words' totals, gathered into one word, run the same way,
// and each word takes in the totals of the words before it.
template <bool up>
GONGJV_AVX512 inline __m512i running_xor(__m512i x, __m512i& carry) {
  x = xor_within_words<up>(x);
  constexpr int last_byte = up ? 7 : 0;
  const __m512i word_of_lane =
      _mm512_srli_epi16(_mm512_and_si512(lane_numbers(), _mm512_set1_epi8(0x38)), 3);
  const __m512i totals = _mm512_permutexvar_epi8(
      _mm512_add_epi8(_mm512_slli_epi16(lane_numbers(), 3), _mm512_set1_epi8(last_byte)), x);
  const __m512i scan = xor_within_words<up>(totals);
  // Word w takes total w - 1 of the scan (w + 1 going down); the first word takes none.
  constexpr __mmask64 not_first = up ? ~__mmask64{0xFF} : ~__mmask64{0} >> 8;
  const __m512i before = _mm512_maskz_permutexvar_epi8(
      not_first, _mm512_add_epi8(word_of_lane, _mm512_set1_epi8(up ? -1 : 1)), scan);
  x = _mm512_ternarylogic_epi64(x, before, carry, 0x96);
  carry = _mm512_xor_si512(carry, _mm512_permutexvar_epi8(_mm512_set1_epi8(last_byte), scan));
  return x;
}

GONGJV_AVX512 inline unsigned char xor_of_bytes(__m512i x) {
  __m256i half = _mm256_xor_si256(_mm512_castsi512_si256(x), _mm512_extracti64x4_epi64(x, 1));
  __m128i quarter = _mm_xor_si128(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
  return fold_word(static_cast<std::uint64_t>(_mm_cvtsi128_si64(quarter)) ^
                   static_cast<std::uint64_t>(_mm_extract_epi64(quarter, 1)));
}

GONGJV_AVX512 inline __m512i reversed(__m512i x) {
  return _mm512_permutexvar_epi8(_mm512_sub_epi8(_mm512_set1_epi8(block - 1), lane_numbers()), x);
}

template <bool copying>
GONGJV_AVX512 std::size_t encrypt_up_from(const unsigned char* source, unsigned char* data,
                                          std::size_t m, forward_state& state) {
  __m512i carry = _mm512_set1_epi8(static_cast<char>(state.running));
  __m512i checksum = _mm512_setzero_si512();
  __m512i positions =
      _mm512_sub_epi8(_mm512_set1_epi8(static_cast<char>((m - 1) & 0xFF)), lane_numbers());
  std::size_t i = 0;
  for (; i + block <= m; i += block) {
    const __m512i in = copying ? reversed(_mm512_loadu_si512(source + m - i - block))
                               : _mm512_loadu_si512(data + i);
    const __m512i out = running_xor<true>(forward_bytes(in, positions), carry);
    _mm512_storeu_si512(data + i, out);
    checksum = _mm512_xor_si512(checksum, out);
    positions = _mm512_sub_epi8(positions, _mm512_set1_epi8(static_cast<char>(block)));
  }
  state.running = static_cast<unsigned char>(_mm_cvtsi128_si32(_mm512_castsi512_si128(carry)));
  state.checksum ^= xor_of_bytes(checksum);
  return i;
}

GONGJV_AVX512 std::size_t encrypt_up(const unsigned char* source, unsigned char* data,
                                     std::size_t m, forward_state& state) {
  return source ? encrypt_up_from<true>(source, data, m, state)
                : encrypt_up_from<false>(source, data, m, state);
}

GONGJV_AVX512 std::size_t encrypt_down(unsigned char* data, std::size_t m, forward_state& state) {
  __m512i carry = _mm512_set1_epi8(static_cast<char>(state.running));
  __m512i checksum = _mm512_setzero_si512();
  std::size_t done = 0;
  if (m < block) return 0;
  __m512i positions =
      _mm512_add_epi8(_mm512_set1_epi8(static_cast<char>((m - block) & 0xFF)), lane_numbers());
  for (; done + block <= m; done += block) {
    const std::size_t j = m - done - block;
    const __m512i c = forward_bytes(_mm512_loadu_si512(data + j), positions);
    const __m512i out = running_xor<false>(c, carry);
    _mm512_storeu_si512(data + j + 1, out);
    checksum = _mm512_xor_si512(checksum, out);
    positions = _mm512_sub_epi8(positions, _mm512_set1_epi8(static_cast<char>(block)));
  }
  state.running = static_cast<unsigned char>(_mm_cvtsi128_si32(_mm512_castsi512_si128(carry)));
  state.checksum ^= xor_of_bytes(checksum);
  return done;
}

// The block one byte further along: lanes 1 to 63 of x, then lane 0 of next (step 1), or
// lane 63 of next, then lanes 0 to 62 of x (step -1). Built from the neighbouring block in
// registers, so that each byte is loaded once: a second load one byte off made the walk over a
// large buffer twice as slow.
template <int step>
GONGJV_AVX512 inline __m512i neighbours(__m512i x, __m512i next) {
  return _mm512_permutex2var_epi8(x, _mm512_add_epi8(lane_numbers(), _mm512_set1_epi8(step)), next);
}

GONGJV_AVX512 std::size_t decrypt_down(unsigned char* data, std::size_t n, unsigned char& sum) {
  __m512i read = _mm512_setzero_si512();
  std::size_t done = 0;
  if (n <= block) return 0;
  __m512i positions =
      _mm512_sub_epi8(_mm512_set1_epi8(static_cast<char>(block - 1)), lane_numbers());
  __m512i body = _mm512_loadu_si512(data + n - block);
  for (; done + block < n; done += block) {
    const std::size_t k = n - done - block;
    // The last block's neighbour below starts at data[0], which the next block would pass.
    const __m512i next = k >= block ? _mm512_loadu_si512(data + k - block) : body;
    const __m512i below =
        k >= block ? neighbours<-1>(body, next) : _mm512_loadu_si512(data + k - 1);
    read = _mm512_xor_si512(read, body);
    _mm512_storeu_si512(data + k, inverse_bytes(_mm512_xor_si512(body, below), positions));
    positions = _mm512_add_epi8(positions, _mm512_set1_epi8(static_cast<char>(block)));
    body = next;
  }
  sum ^= xor_of_bytes(read);
  return done;
}

// Input bytes j to j + 63 of an inverse round over n + 1 bytes, which lie front to back at
// source or back to front at data.
template <bool copying>
GONGJV_AVX512 inline __m512i round_input(const unsigned char* source, const unsigned char* data,
                                         std::size_t n, std::size_t j) {
  return copying ? reversed(_mm512_loadu_si512(source + n - j - block + 1))
                 : _mm512_loadu_si512(data + j);
}

template <bool copying>
GONGJV_AVX512 std::size_t decrypt_up_from(const unsigned char* source, unsigned char* data,
                                          std::size_t n, unsigned char& sum) {
  __m512i read = _mm512_setzero_si512();
  __m512i positions = lane_numbers();
  std::size_t p = 0;
  if (n <= block) return 0;
  __m512i body = round_input<copying>(source, data, n, 1);
  for (; p + block < n; p += block) {
    // Input bytes p + 1 to p + 64 are the body; the one above it ends at input byte n.
    const bool next_inside = p + 2 * block <= n;
    const __m512i next = next_inside ? round_input<copying>(source, data, n, p + block + 1) : body;
    const __m512i above =
        next_inside ? neighbours<1>(body, next) : round_input<copying>(source, data, n, p + 2);
    read = _mm512_xor_si512(read, body);
    _mm512_storeu_si512(data + p, inverse_bytes(_mm512_xor_si512(body, above), positions));
    positions = _mm512_add_epi8(positions, _mm512_set1_epi8(static_cast<char>(block)));
    body = next;
  }
  sum ^= xor_of_bytes(read);
  return p;
}

GONGJV_AVX512 std::size_t decrypt_up(const unsigned char* source, unsigned char* data,
                                     std::size_t n, unsigned char& sum) {
  return source ? decrypt_up_from<true>(source, data, n, sum)
                : decrypt_up_from<false>(source, data, n, sum);
}

// 32 bytes to 64 digits: each byte widened to 16 bits, its nibbles placed high digit first,
// then both looked up at once.
GONGJV_AVX512 std::size_t to_hex(const unsigned char* bytes, std::size_t n, char* text) {
  const __m512i digits =
      _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hex_chars)));
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m512i wide =
        _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i)));
    const __m512i nibbles =
        _mm512_or_si512(_mm512_srli_epi16(wide, 4),
                        _mm512_slli_epi16(_mm512_and_si512(wide, _mm512_set1_epi16(15)), 8));
    _mm512_storeu_si512(text + 2 * i, _mm512_shuffle_epi8(digits, nibbles));
  }
  return i;
}

// 64 digits to 32 bytes, every character classified by two unsigned range checks.
GONGJV_AVX512 std::size_t from_hex(const char* text, std::size_t n, unsigned char* bytes,
                                   unsigned char& bad) {
  __mmask64 valid = ~__mmask64{0};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m512i c = _mm512_loadu_si512(text + 2 * i);
    const __m512i digit = _mm512_sub_epi8(c, _mm512_set1_epi8('0'));
    const __m512i letter =
        _mm512_sub_epi8(_mm512_or_si512(c, _mm512_set1_epi8(0x20)), _mm512_set1_epi8('a'));
    const __mmask64 is_digit = _mm512_cmplt_epu8_mask(digit, _mm512_set1_epi8(10));
    const __mmask64 is_letter = _mm512_cmplt_epu8_mask(letter, _mm512_set1_epi8(6));
    valid &= is_digit | is_letter;
    const __m512i value =
        _mm512_mask_blend_epi8(is_digit, _mm512_add_epi8(letter, _mm512_set1_epi8(10)), digit);
    const __m512i pairs = _mm512_maddubs_epi16(value, _mm512_set1_epi16(0x0110));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + i), _mm512_cvtepi16_epi8(pairs));
  }
  if (valid != ~__mmask64{0}) bad |= 0x80;
  return i;
}

GONGJV_AVX512 std::size_t reverse(unsigned char* data, std::size_t n) {
  std::size_t done = 0;
  for (; 2 * (done + block) <= n; done += block) {
    const __m512i front = _mm512_loadu_si512(data + done);
    const __m512i back = _mm512_loadu_si512(data + n - done - block);
    _mm512_storeu_si512(data + done, reversed(back));
    _mm512_storeu_si512(data + n - done - block, reversed(front));
  }
  return done;
}

bool runs_here() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
}

}  // namespace

const cipher_kernels avx512_kernels = {"avx512", encrypt_up, encrypt_down, decrypt_down, decrypt_up,
                                       to_hex,   from_hex,   reverse,      runs_here};

}  // namespace gongjv::detail

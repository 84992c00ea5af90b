// AVX2 with GFNI: layer 1 is one affine step and layer 3 one affine-of-inverse step, as in the
// AVX-512 path, on 32 bytes at a time.
#include <immintrin.h>

#include <cstdint>

#include "jami/kernels/affine.h"
#include "jami/kernels/hex_tables.h"
#include "jami/kernels/kernels.h"

// The attribute turns these instructions on function by function, so runs_here, which goes without
// it, can be called on a processor that lacks them.
#define GONGJV_AVX2_TARGET __attribute__((target("avx2,gfni")))

namespace gongjv::detail {
namespace {

GONGJV_AVX2_TARGET inline __m256i matrix(std::uint64_t m) {
  return _mm256_set1_epi64x(static_cast<long long>(m));
}

GONGJV_AVX2_TARGET inline __m256i forward_bytes(__m256i in, __m256i positions) {
  const __m256i mixed =
      _mm256_gf2p8affine_epi64_epi8(in, matrix(affine::layer1_matrix), affine::layer1_constant);
  // The instruction inverts in the field before it applies the matrix, so the positions must
  // already be XORed in here.
  return _mm256_gf2p8affineinv_epi64_epi8(_mm256_xor_si256(mixed, positions),
                                          matrix(affine::layer3_matrix), affine::layer3_constant);
}

GONGJV_AVX2_TARGET inline __m256i inverse_bytes(__m256i diffused, __m256i positions) {
  const __m256i unmixed = _mm256_gf2p8affine_epi64_epi8(
      diffused, matrix(affine::layer3_inverse_matrix), affine::layer3_inverse_constant);
  // With the identity matrix and a zero constant only the field inverse is left; it needs its own
  // step because the instruction cannot apply a matrix before inverting.
  const __m256i unsubstituted =
      _mm256_gf2p8affineinv_epi64_epi8(unmixed, matrix(affine::identity), 0);
  return _mm256_gf2p8affine_epi64_epi8(_mm256_xor_si256(unsubstituted, positions),
                                       matrix(affine::layer1_inverse_matrix),
                                       affine::layer1_inverse_constant);
}

// The running XOR of the bytes inside each 64-bit word, upward or downward.
template <bool up>
GONGJV_AVX2_TARGET inline __m256i xor_within_words(__m256i x) {
  // The usual operands are swapped: the constant is the data and x the matrices. Going up, byte 2
  // of running_up is 0xE0, bits 5 to 7, which picks input bytes 0, 1 and 2.
  const __m256i bits = _mm256_gf2p8affine_epi64_epi8(matrix(affine::turn_over), x, 0);
  return _mm256_gf2p8affine_epi64_epi8(matrix(up ? affine::running_up : affine::running_down), bits,
                                       0);
}

#include "jami/kernels/avx2_rounds.h"

bool runs_here() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni");
}

}  // namespace

const cipher_kernels avx2_gfni_kernels = {"avx2-gfni",  encrypt_up, encrypt_down,
                                          decrypt_down, decrypt_up, to_hex,
                                          from_hex,     reverse,    runs_here};

}  // namespace gongjv::detail

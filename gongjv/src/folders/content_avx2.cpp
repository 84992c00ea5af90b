// The content's words with AVX2: four words to a vector, each 64-bit multiply made of three
// 32 x 32 -> 64-bit ones (vpmuludq), which bound the loop. A fifth word of each step goes to the
// integer unit, which the vector code leaves idle; that makes the step about a quarter faster.
#include <immintrin.h>

#include "folders/content_kernels.h"

#define GONGJV_AVX2 __attribute__((target("avx2")))

namespace gongjv::folders {
namespace {

constexpr std::size_t vector_words = 4;
constexpr std::size_t step_words = vector_words + 1;

GONGJV_AVX2 inline __m256i all(std::uint64_t value) {
  return _mm256_set1_epi64x(static_cast<long long>(value));
}

// x * constant, modulo 2^64, given x's high half in the low half of x_high's lanes.
GONGJV_AVX2 inline __m256i times(__m256i x, __m256i x_high, __m256i constant_low,
                                 __m256i constant_high) {
  const __m256i cross =
      _mm256_add_epi64(_mm256_mul_epu32(x_high, constant_low), _mm256_mul_epu32(x, constant_high));
  return _mm256_add_epi64(_mm256_mul_epu32(x, constant_low), _mm256_slli_epi64(cross, 32));
}

// Four consecutive words of a file's content, then the four a step further on.
class word_lanes {
 public:
  GONGJV_AVX2 word_lanes(const file_key& key, std::uint64_t index)
      : low_(all(key.low)),
        high_(all(key.high)),
        scaled_(_mm256_set_epi64x(static_cast<long long>((index + 3) * golden),
                                  static_cast<long long>((index + 2) * golden),
                                  static_cast<long long>((index + 1) * golden),
                                  static_cast<long long>(index * golden))),
        step_(all(step_words * golden)) {}

  GONGJV_AVX2 __m256i next() {
    __m256i x = _mm256_xor_si256(scaled_, low_);
    scaled_ = _mm256_add_epi64(scaled_, step_);
    // x ^= x >> 32 keeps x's high half, which the multiply needs on its own.
    const __m256i x_high = _mm256_srli_epi64(x, 32);
    x = _mm256_xor_si256(x, x_high);
    x = times(x, x_high, one_low_, one_high_);
    x = _mm256_xor_si256(x, high_);
    x = _mm256_xor_si256(x, _mm256_srli_epi64(x, 29));
    x = times(x, _mm256_shuffle_epi32(x, 0xf5), two_low_, two_high_);
    return _mm256_xor_si256(x, _mm256_srli_epi64(x, 32));
  }

 private:
  __m256i low_, high_, scaled_, step_;
  const __m256i one_low_ = all(mix_one & 0xffffffff), one_high_ = all(mix_one >> 32);
  const __m256i two_low_ = all(mix_two & 0xffffffff), two_high_ = all(mix_two >> 32);
};

GONGJV_AVX2 void fill(const file_key& of, std::uint64_t index, char* out, std::size_t words) {
  const file_key key = of;  // out may alias it for all the compiler knows
  word_lanes lanes(key, index);
  std::size_t at = 0;
  for (; at + step_words <= words; at += step_words) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * at), lanes.next());
    store_word(out + 8 * (at + vector_words), content_word(key, index + at + vector_words));
  }
  for (; at < words; ++at) store_word(out + 8 * at, content_word(key, index + at));
}

GONGJV_AVX2 std::size_t matching(const file_key& key, std::uint64_t index, const char* data,
                                 std::size_t words) {
  word_lanes lanes(key, index);
  std::size_t at = 0;
  for (; at + step_words <= words; at += step_words) {
    const __m256i found = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 8 * at));
    const __m256i differs = _mm256_xor_si256(found, lanes.next());
    if (!_mm256_testz_si256(differs, differs) ||
        load_word(data + 8 * (at + vector_words)) != content_word(key, index + at + vector_words)) {
      break;
    }
  }
  // The words past the last whole step, or the step that differs, word by word.
  for (; at < words; ++at) {
    if (load_word(data + 8 * at) != content_word(key, index + at)) return at;
  }
  return words;
}

bool runs_here() {
  return __builtin_cpu_supports("avx2");
}

}  // namespace

const content_kernels avx2_content_kernels{"avx2", fill, matching, runs_here};

}  // namespace gongjv::folders

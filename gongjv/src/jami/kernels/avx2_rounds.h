// The AVX2 bulk loops, 32 bytes per step, shared by the AVX2 kernel sets. The including file
// defines GONGJV_AVX2_TARGET (the target attribute of its instruction set) and, before
// including this, the byte maps of layers 1 and 3 in that instruction set:
//   __m256i forward_bytes(__m256i in, __m256i positions);
//   __m256i inverse_bytes(__m256i diffused, __m256i positions);
//   template <bool up> __m256i xor_within_words(__m256i x);  // the running XOR in each word
// Everything here lies in the including file's unnamed namespace, so each set gets its own
// copy compiled for its own target.
//
// The running XOR runs inside each 64-bit word, then a scan across the four words adds the
// words before, and one byte carries it between blocks.

constexpr std::size_t block = 32;

GONGJV_AVX2_TARGET inline __m256i lane_numbers() {
  return _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}

// Keeps the low byte only, so positions wrap modulo 256: for m = 300, m - 1 gives 43.
GONGJV_AVX2_TARGET inline __m256i bytes_of(std::size_t value) {
  return _mm256_set1_epi8(static_cast<char>(value & 0xFF));
}

GONGJV_AVX2_TARGET inline __m256i reversed(__m256i x) {
  // The byte shuffle works within each 16-byte half, so the halves are swapped afterwards: byte 0
  // goes to lane 15, then to lane 31.
  const __m256i backward = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                            15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(x, backward), _MM_SHUFFLE(1, 0, 3, 2));
}

// The running XOR over the block from lane 0 upward (up) or from lane 31 downward, starting
// from carry (the previous output byte in every lane). carry becomes this block's last output.
template <bool up>
GONGJV_AVX2_TARGET inline __m256i running_xor(__m256i x, __m256i& carry) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i word_totals, inclusive, block_total;
  x = xor_within_words<up>(x);
  if constexpr (up) {
    word_totals = _mm256_shuffle_epi8(
        x, _mm256_setr_epi8(7, 7, 7, 7, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15, 7, 7, 7, 7, 7,
                            7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15));
    // The byte shift stays inside each 16-byte half. With word totals A, B, C, D, pairs is A, A^B,
    // C, C^D; adding A^B to the upper half makes inclusive A, A^B, A^B^C, A^B^C^D.
    const __m256i pairs = _mm256_xor_si256(word_totals, _mm256_slli_si256(word_totals, 8));
    const __m256i low_pair = _mm256_permute4x64_epi64(pairs, _MM_SHUFFLE(1, 1, 1, 1));
    inclusive = _mm256_xor_si256(pairs, _mm256_blend_epi32(zero, low_pair, 0xF0));
    block_total = _mm256_permute4x64_epi64(inclusive, _MM_SHUFFLE(3, 3, 3, 3));
  } else {
    word_totals =
        _mm256_shuffle_epi8(x, _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0,
                                                0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
    // The mirror image: totals A, B, C, D give pairs A^B, B, C^D, D, and adding C^D to the lower
    // half makes word 0 the total of the block.
    const __m256i pairs = _mm256_xor_si256(word_totals, _mm256_srli_si256(word_totals, 8));
    const __m256i high_pair = _mm256_permute4x64_epi64(pairs, _MM_SHUFFLE(2, 2, 2, 2));
    inclusive = _mm256_xor_si256(pairs, _mm256_blend_epi32(zero, high_pair, 0x0F));
    block_total = _mm256_permute4x64_epi64(inclusive, _MM_SHUFFLE(0, 0, 0, 0));
  }
  // What the carry and the words before each word add to it.
  const __m256i before = _mm256_xor_si256(_mm256_xor_si256(inclusive, word_totals), carry);
  carry = _mm256_xor_si256(carry, block_total);
  return _mm256_xor_si256(x, before);
}

GONGJV_AVX2_TARGET inline unsigned char xor_of_bytes(__m256i x) {
  const __m128i half = _mm_xor_si128(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
  return fold_word(static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) ^
                   static_cast<std::uint64_t>(_mm_extract_epi64(half, 1)));
}

GONGJV_AVX2_TARGET unsigned char low_byte(__m256i x) {
  return static_cast<unsigned char>(_mm_cvtsi128_si32(_mm256_castsi256_si128(x)));
}

// Handles whole blocks and gives the number of bytes done: 64 for m = 70, with state ready for the
// remaining 6. When copying, input byte i is source[m - 1 - i], so the source is read from its
// end; otherwise data is rewritten in place.
template <bool copying>
GONGJV_AVX2_TARGET std::size_t encrypt_up_from(const unsigned char* source, unsigned char* data,
                                               std::size_t m, forward_state& state) {
  __m256i carry = bytes_of(state.running), checksum = _mm256_setzero_si256();
  // Input byte i has position m - 1 - i: with m = 70 the first block gets 69 down to 38, the next
  // 37 down to 6.
  __m256i positions = _mm256_sub_epi8(bytes_of(m - 1), lane_numbers());
  std::size_t i = 0;
  for (; i + block <= m; i += block) {
    const __m256i in =
        copying
            ? reversed(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + m - i - block)))
            : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i out = running_xor<true>(forward_bytes(in, positions), carry);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + i), out);
    checksum = _mm256_xor_si256(checksum, out);
    positions = _mm256_sub_epi8(positions, bytes_of(block));
  }
  state.running = low_byte(carry);
  state.checksum ^= xor_of_bytes(checksum);
  return i;
}

// A null source means that the input already lies in data.
GONGJV_AVX2_TARGET std::size_t encrypt_up(const unsigned char* source, unsigned char* data,
                                          std::size_t m, forward_state& state) {
  return source ? encrypt_up_from<true>(source, data, m, state)
                : encrypt_up_from<false>(source, data, m, state);
}

// Walks from the top and stores each result one byte above its input, so data must have room for m
// + 1 bytes. For m = 70, inputs 38 to 69 go to 39 to 70, then 6 to 37 go to 7 to 38, and inputs 0
// to 5 are left.
GONGJV_AVX2_TARGET std::size_t encrypt_down(unsigned char* data, std::size_t m,
                                            forward_state& state) {
  if (m < block) return 0;
  __m256i carry = bytes_of(state.running), checksum = _mm256_setzero_si256();
  __m256i positions = _mm256_add_epi8(bytes_of(m - block), lane_numbers());
  std::size_t done = 0;
  for (; done + block <= m; done += block) {
    const std::size_t j = m - done - block;
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + j));
    const __m256i out = running_xor<false>(forward_bytes(in, positions), carry);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + j + 1), out);
    checksum = _mm256_xor_si256(checksum, out);
    positions = _mm256_sub_epi8(positions, bytes_of(block));
  }
  state.running = low_byte(carry);
  state.checksum ^= xor_of_bytes(checksum);
  return done;
}

// Undoes encrypt_up: there each output is the one before it XORed with a mapped byte, so XORing
// neighbours gives the mapped byte back. sum takes in the bytes as read, not the results.
GONGJV_AVX2_TARGET std::size_t decrypt_down(unsigned char* data, std::size_t n,
                                            unsigned char& sum) {
  __m256i read = _mm256_setzero_si256();
  __m256i positions = _mm256_sub_epi8(bytes_of(block - 1), lane_numbers());
  std::size_t done = 0;
  // Strictly less, because below starts at data[k - 1], so k must be at least 1. For n = 64 one
  // block is done and 32 bytes are left.
  for (; done + block < n; done += block) {
    const std::size_t k = n - done - block;
    const __m256i body = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + k));
    const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + k - 1));
    read = _mm256_xor_si256(read, body);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + k),
                        inverse_bytes(_mm256_xor_si256(body, below), positions));
    positions = _mm256_add_epi8(positions, bytes_of(block));
  }
  sum ^= xor_of_bytes(read);
  return done;
}

// Undoes encrypt_down: result p comes from input bytes p + 1 and p + 2, which moves the bytes back
// down by one. Input byte j is data[j], or source[n - j] when copying.
template <bool copying>
GONGJV_AVX2_TARGET std::size_t decrypt_up_from(const unsigned char* source, unsigned char* data,
                                               std::size_t n, unsigned char& sum) {
  __m256i read = _mm256_setzero_si256();
  __m256i positions = lane_numbers();
  std::size_t p = 0;
  // The last byte of above is input byte p + 33, which the strict test keeps within n: for n = 65
  // two blocks run and the second ends at byte 65.
  for (; p + block < n; p += block) {
    const __m256i body =
        copying
            ? reversed(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + n - p - block)))
            : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p + 1));
    const __m256i above = copying
                              ? reversed(_mm256_loadu_si256(
                                    reinterpret_cast<const __m256i*>(source + n - p - block - 1)))
                              : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p + 2));
    // Only body is summed: above holds nearly the same bytes one place on and would count them
    // twice.
    read = _mm256_xor_si256(read, body);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + p),
                        inverse_bytes(_mm256_xor_si256(body, above), positions));
    positions = _mm256_add_epi8(positions, bytes_of(block));
  }
  sum ^= xor_of_bytes(read);
  return p;
}

GONGJV_AVX2_TARGET std::size_t decrypt_up(const unsigned char* source, unsigned char* data,
                                          std::size_t n, unsigned char& sum) {
  return source ? decrypt_up_from<true>(source, data, n, sum)
                : decrypt_up_from<false>(source, data, n, sum);
}

// 16 bytes to 32 digits: each byte widened to 16 bits, its nibbles placed high digit first,
// then both looked up at once.
GONGJV_AVX2_TARGET std::size_t to_hex(const unsigned char* bytes, std::size_t n, char* text) {
  const __m256i digits =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hex_chars)));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i wide =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
    // The first digit goes into the low byte because that is stored first: 0x3F becomes 0x0F03,
    // bytes 03 and 0F, looked up as 3 and F.
    const __m256i nibbles =
        _mm256_or_si256(_mm256_srli_epi16(wide, 4),
                        _mm256_slli_epi16(_mm256_and_si256(wide, _mm256_set1_epi16(15)), 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(text + 2 * i),
                        _mm256_shuffle_epi8(digits, nibbles));
  }
  return i;
}

// 32 digits to 16 bytes, every character classified by two unsigned range checks.
GONGJV_AVX2_TARGET std::size_t from_hex(const char* text, std::size_t n, unsigned char* bytes,
                                        unsigned char& bad) {
  __m256i valid = _mm256_set1_epi8(-1);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 2 * i));
    const __m256i digit = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
    // Setting bit 0x20 folds upper case onto lower: F and f both give 5. digit is taken from c
    // itself, or the control characters 0x10 to 0x19 would pass as digits.
    const __m256i letter =
        _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    // x equals min(x, 9) exactly when x is at most 9 unsigned; characters below '0' have wrapped
    // to large values and fail.
    const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
    const __m256i is_letter =
        _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
    valid = _mm256_and_si256(valid, _mm256_or_si256(is_digit, is_letter));
    const __m256i value =
        _mm256_blendv_epi8(_mm256_add_epi8(letter, _mm256_set1_epi8(10)), digit, is_digit);
    // Multiplies the first digit of each pair by 16 and the second by 1, then adds: 3F gives 3 *
    // 16 + 15 = 63.
    const __m256i pairs = _mm256_maddubs_epi16(value, _mm256_set1_epi16(0x0110));
    // Packing works by halves and leaves the 16 bytes in words 0 and 2; the permute brings them
    // together at the bottom.
    const __m256i packed =
        _mm256_permute4x64_epi64(_mm256_packus_epi16(pairs, pairs), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), _mm256_castsi256_si128(packed));
  }
  // A bad character does not stop the loop, so bytes may hold meaningless values and the caller
  // must look at bad, which is set here but not cleared.
  if (_mm256_movemask_epi8(valid) != -1) bad |= 0x80;
  return i;
}

// Gives the number of bytes done at each end, so n - 2 * done remain in the middle: 36 for n =
// 100. The loop test keeps the two blocks from overlapping.
GONGJV_AVX2_TARGET std::size_t reverse(unsigned char* data, std::size_t n) {
  std::size_t done = 0;
  for (; 2 * (done + block) <= n; done += block) {
    auto* front = reinterpret_cast<__m256i*>(data + done);
    auto* back = reinterpret_cast<__m256i*>(data + n - done - block);
    const __m256i front_bytes = _mm256_loadu_si256(front), back_bytes = _mm256_loadu_si256(back);
    _mm256_storeu_si256(front, reversed(back_bytes));
    _mm256_storeu_si256(back, reversed(front_bytes));
  }
  return done;
}

// The five-round envelope in place. A round is one walk over the buffer: the reversal of
// layer 2 is the direction of the walk, so each round leaves its result in the opposite
// orientation to its input and grows or shrinks at the far end, and only one real reversal
// remains per envelope. Layers 1 and 3 are table lookups, and the running XOR and the
// checksum ride along in the same walk.
#include "envelope.h"

#include <algorithm>

#include "cipher/tables.h"

namespace gongjv::detail {
namespace {

constexpr int rounds = 5;
constexpr unsigned char marker = 0x05;

unsigned char forward_byte(unsigned char b, std::size_t position) {
  return layer3_forward_table[layer1_forward_table[b] ^ (position & 0xFF)];
}

unsigned char inverse_byte(unsigned char diffused, std::size_t position) {
  return layer1_inverse_table[layer3_inverse_table[diffused] ^ (position & 0xFF)];
}

// One forward round of the m bytes at data, which hold the round's input x back to front
// (data[k] = x[m - 1 - k]). Afterwards data[0, m + 1) is the round's output front to back.
void encrypt_round_from_reversed(unsigned char* data, std::size_t m) {
  unsigned char running = 0, checksum = 0;
  for (std::size_t i = 0; i < m; ++i) {
    running ^= forward_byte(data[i], m - 1 - i);
    data[i] = running;
    checksum ^= running;
  }
  data[m] = checksum;
}

// One forward round of the m bytes at data, front to back. Afterwards data[0, m + 1) is the
// round's output back to front.
void encrypt_round_from_forward(unsigned char* data, std::size_t m) {
  unsigned char running = 0, checksum = 0;
  for (std::size_t j = m; j-- > 0;) {
    running ^= forward_byte(data[j], j);
    data[j + 1] = running;
    checksum ^= running;
  }
  data[0] = checksum;
}

// One inverse round of the m >= 1 bytes at data, front to back. Afterwards data[0, m - 1) is
// the round's output back to front. False when the checksum does not match.
bool decrypt_round_from_forward(unsigned char* data, std::size_t m) {
  const std::size_t n = m - 1;
  unsigned char sum = data[n];
  for (std::size_t k = n; k-- > 0;) {
    const unsigned char previous = k > 0 ? data[k - 1] : 0;
    sum ^= data[k];
    data[k] = inverse_byte(data[k] ^ previous, n - 1 - k);
  }
  return sum == 0;
}

// One inverse round of the m >= 1 bytes at data, back to front. Afterwards data[0, m - 1) is
// the round's output front to back.
bool decrypt_round_from_reversed(unsigned char* data, std::size_t m) {
  const std::size_t n = m - 1;
  unsigned char sum = data[0];
  for (std::size_t p = 0; p < n; ++p) {
    const unsigned char next = p + 2 <= n ? data[p + 2] : 0;
    sum ^= data[p + 1];
    data[p] = inverse_byte(data[p + 1] ^ next, p);
  }
  return sum == 0;
}

}  // namespace

void seal_in_place(unsigned char* buffer, std::size_t plain_size) {
  buffer[0] = marker;
  if (plain_size == 0) return;
  unsigned char* data = buffer + 1;
  std::reverse(data, data + plain_size);
  for (int round = 0; round < rounds; ++round) {
    const std::size_t m = plain_size + static_cast<std::size_t>(round);
    if (round % 2 == 0) {
      encrypt_round_from_reversed(data, m);
    } else {
      encrypt_round_from_forward(data, m);
    }
  }
}

std::size_t open_in_place(unsigned char* buffer, std::size_t size) noexcept {
  if (size < 2 || buffer[0] != marker) return 0;
  unsigned char* data = buffer + 1;
  std::size_t m = size - 1;
  for (int round = 0; round < rounds && m > 0; ++round, --m) {
    const bool ok =
        round % 2 == 0 ? decrypt_round_from_forward(data, m) : decrypt_round_from_reversed(data, m);
    if (!ok) return 0;
  }
  std::reverse(data, data + m);
  return m;
}

}  // namespace gongjv::detail

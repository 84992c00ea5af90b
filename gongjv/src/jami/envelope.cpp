// The five-round envelope in place. A round is one walk over the buffer: the reversal of
// layer 2 is the direction of the walk, so each round leaves its result in the opposite
// orientation to its input and grows or shrinks at the far end, and at most one real reversal
// remains per envelope (none when the first round copies the text in). Layers 1 and 3 are table
// lookups, and the running XOR and the checksum ride along in the same walk. The bulk of each walk
// runs in the active kernels; the steps here finish the bytes they leave.
#include "jami/envelope.h"

#include <gongjv>

#include "jami/kernels/kernels.h"
#include "jami/kernels/tables.h"
#include "platform/memory.h"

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

// A forward round of the m bytes at data, which hold its input back to front, or of the m
// bytes at source front to back. Afterwards data[0, m + 1) is its output front to back.
void encrypt_round_up(const cipher_kernels& kernels, const unsigned char* source,
                      unsigned char* data, std::size_t m) {
  forward_state state;
  for (std::size_t i = kernels.encrypt_up(source, data, m, state); i < m; ++i) {
    state.running ^= forward_byte(source ? source[m - 1 - i] : data[i], m - 1 - i);
    data[i] = state.running;
    state.checksum ^= state.running;
  }
  data[m] = state.checksum;
}

// A forward round of the m bytes at data, front to back. Afterwards data[0, m + 1) is its
// output back to front.
void encrypt_round_down(const cipher_kernels& kernels, unsigned char* data, std::size_t m) {
  forward_state state;
  for (std::size_t j = m - kernels.encrypt_down(data, m, state); j-- > 0;) {
    state.running ^= forward_byte(data[j], j);
    data[j + 1] = state.running;
    state.checksum ^= state.running;
  }
  data[0] = state.checksum;
}

// An inverse round of the m >= 1 bytes at data, front to back. Afterwards data[0, m - 1) is
// its output back to front. False when the checksum does not match.
bool decrypt_round_down(const cipher_kernels& kernels, unsigned char* data, std::size_t m) {
  const std::size_t n = m - 1;
  unsigned char sum = data[n];
  for (std::size_t k = n - kernels.decrypt_down(data, n, sum); k-- > 0;) {
    const unsigned char below = k > 0 ? data[k - 1] : 0;
    sum ^= data[k];
    data[k] = inverse_byte(data[k] ^ below, n - 1 - k);
  }
  return sum == 0;
}

// An inverse round of the m >= 1 bytes at data, back to front, or of the m bytes at source
// front to back. Afterwards data[0, m - 1) is its output front to back.
bool decrypt_round_up(const cipher_kernels& kernels, const unsigned char* source,
                      unsigned char* data, std::size_t m) {
  const std::size_t n = m - 1;
  const auto input = [&](std::size_t j) { return source ? source[n - j] : data[j]; };
  unsigned char sum = input(0);
  for (std::size_t p = kernels.decrypt_up(source, data, n, sum); p < n; ++p) {
    const unsigned char above = p + 2 <= n ? input(p + 2) : 0;
    sum ^= input(p + 1);
    data[p] = inverse_byte(input(p + 1) ^ above, p);
  }
  return sum == 0;
}

// The forward rounds after the first, which left m bytes at data front to back.
void seal_later_rounds(const cipher_kernels& kernels, unsigned char* data, std::size_t m) {
  for (int round = 1; round < rounds; ++round, ++m) {
    if (round % 2 == 1) {
      encrypt_round_down(kernels, data, m);
    } else {
      encrypt_round_up(kernels, nullptr, data, m);
    }
  }
}

// The inverse rounds after the first, which left m bytes at data (back to front when
// reversed). The plain text ends in the orientation the first round left; 0 on failure.
std::size_t open_later_rounds(const cipher_kernels& kernels, unsigned char* data, std::size_t m,
                              bool reversed) {
  for (int round = 1; round < rounds && m > 0; ++round, --m, reversed = !reversed) {
    const bool ok = reversed ? decrypt_round_up(kernels, nullptr, data, m)
                             : decrypt_round_down(kernels, data, m);
    if (!ok) return 0;
  }
  return m;
}

}  // namespace

void seal_in_place(unsigned char* buffer, std::size_t plain_size) {
  buffer[0] = marker;
  if (plain_size == 0) return;
  const cipher_kernels& kernels = active_kernels();
  unsigned char* data = buffer + 1;
  reverse_bytes(data, plain_size);
  encrypt_round_up(kernels, nullptr, data, plain_size);
  seal_later_rounds(kernels, data, plain_size + 1);
}

void seal_copy(const unsigned char* plain, std::size_t plain_size, unsigned char* envelope) {
  envelope[0] = marker;
  if (plain_size == 0) return;
  const cipher_kernels& kernels = active_kernels();
  encrypt_round_up(kernels, plain, envelope + 1, plain_size);
  seal_later_rounds(kernels, envelope + 1, plain_size + 1);
}

std::string large_buffer(std::size_t size) {
  std::string buffer;
  buffer.reserve(size);
  platform::prepare_for_filling(buffer.data(), size);
  return buffer;
}

std::size_t open_in_place_reversed(unsigned char* buffer, std::size_t size) noexcept {
  if (size < 2 || buffer[0] != marker) return 0;
  const cipher_kernels& kernels = active_kernels();
  unsigned char* data = buffer + 1;
  const std::size_t m = size - 1;
  if (!decrypt_round_down(kernels, data, m)) return 0;
  return open_later_rounds(kernels, data, m - 1, true);
}

std::size_t open_in_place(unsigned char* buffer, std::size_t size) noexcept {
  const std::size_t plain_size = open_in_place_reversed(buffer, size);
  reverse_bytes(buffer + 1, plain_size);
  return plain_size;
}

std::size_t open_copy(const unsigned char* envelope, std::size_t size,
                      unsigned char* plain) noexcept {
  if (size < 2 || envelope[0] != marker) return 0;
  const cipher_kernels& kernels = active_kernels();
  const std::size_t m = size - 1;
  if (!decrypt_round_up(kernels, envelope + 1, plain, m)) return 0;
  return open_later_rounds(kernels, plain, m - 1, false);
}

}  // namespace gongjv::detail

namespace gongjv {
namespace {

unsigned char* bytes(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

}  // namespace

std::string jami::encryptFiveTimes(const std::string& plain) {
  return encrypt_five_times(plain);
}

std::string jami::decryptFiveTimes(const std::string& envelope) noexcept {
  return decrypt_five_times(envelope);
}

// The public envelope functions: the rounds above over one buffer, allocated once, rather than
// a composition of the single rounds of layers.cpp.
std::string jami::encrypt_five_times(std::string_view plain) {
  const std::size_t size = detail::envelope_size(plain.size());
  std::string envelope = detail::large_buffer(size);
  envelope.resize(size);
  detail::seal_copy(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                    bytes(envelope));
  return envelope;
}

std::string jami::decrypt_five_times(std::string_view envelope) noexcept {
  try {
    std::string plain = detail::large_buffer(envelope.size());
    plain.resize(envelope.size());
    plain.resize(detail::open_copy(reinterpret_cast<const unsigned char*>(envelope.data()),
                                   envelope.size(), bytes(plain)));
    return plain;
  } catch (...) {
    return {};
  }
}

std::optional<std::string> jami::tryDecryptFiveTimes(std::string_view envelope) {
  constexpr char empty_text_envelope = 0x05;
  if (envelope.size() == 1 && envelope[0] == empty_text_envelope) return std::string();
  std::string plain = detail::large_buffer(envelope.size());
  plain.resize(envelope.size());
  plain.resize(detail::open_copy(reinterpret_cast<const unsigned char*>(envelope.data()),
                                 envelope.size(), bytes(plain)));
  if (plain.empty()) return std::nullopt;
  return plain;
}

}  // namespace gongjv

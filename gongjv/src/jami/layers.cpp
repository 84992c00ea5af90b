// The layers and the single rounds as plain passes, one new string each: the reference that the
// fast envelope in envelope.cpp must match byte for byte.
#include <algorithm>
#include <bit>
#include <gongjv>
#include <optional>
#include <string>
#include <string_view>

#include "jami/kernels/tables.h"

namespace gongjv {

using detail::bitwise_inverse_mask;
using detail::bitwise_mask;
using detail::inverse_sbox;
using detail::sbox;
using detail::sbox_mask;

namespace {

unsigned char byte_at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

// Every position enters as its low byte, so the pattern repeats after 256 bytes and byte 256 is
// treated like byte 0.
std::string bitwise(std::string_view data, bool encrypt) {
  std::string out(data.size(), '\0');
  for (std::uint64_t p = 0; p < data.size(); ++p) {
    auto b = byte_at(data, p);
    const auto position = static_cast<unsigned char>(p & 0xFF);
    if (encrypt) {
      b = std::rotr(b, 1) ^ bitwise_mask ^ position;
    } else {
      // Takes the steps back in reverse order, the position first. Right by 3 and then left by 4
      // is left by 1 in all, which undoes the rotation above; the masks cancel only while
      // bitwise_inverse_mask equals bitwise_mask rotated right by 3, so the two must change
      // together.
      b ^= position;
      b = std::rotr(b, 3) ^ bitwise_inverse_mask;
      b = std::rotl(b, 4);
    }
    out[p] = static_cast<char>(b);
  }
  return out;
}

// The inverse of the checksum layer: the body, once its checksum byte matches.
// Whether the last byte of a non-empty round is the XOR of the bytes before it.
bool checksum_holds(std::string_view data) {
  // On empty input this subtraction would wrap round, so callers deal with an empty string first.
  const std::uint64_t body_size = data.size() - 1;
  unsigned char checksum = 0;
  for (std::uint64_t i = 0; i < body_size; ++i) checksum ^= byte_at(data, i);
  return checksum == byte_at(data, body_size);
}

std::string checked_body(std::string_view data) {
  if (data.empty()) return {};
  if (!checksum_holds(data)) throw std::runtime_error("Checksum verification failed");
  return std::string(data.substr(0, data.size() - 1));
}

// Layers 4 to 1 undone, on a round's bytes without their checksum.
std::string undo_layers(std::string body) {
  // Exactly the reverse of the order in encrypt_once. Layer 1 mixes in positions counted before
  // the reversal, so layer 2 has to be undone before it.
  body = jami::layer4_diffusion(body, false);
  body = jami::layer3_sbox(body, false);
  body = jami::layer2_permutation(body, false);
  return jami::layer1_bitwise(body, false);
}

}  // namespace

std::string jami::layer1_bitwise(const std::string& data, bool encrypt) {
  return bitwise(data, encrypt);
}

std::string jami::layer2_permutation(const std::string& data, bool /*encrypt*/) {
  std::string out = data;
  const std::uint64_t n = out.size();
  // Reversal is its own inverse, hence the ignored flag. With an odd length the middle byte stays
  // where it is.
  for (std::uint64_t i = 0; i < n / 2; ++i) std::swap(out[i], out[n - 1 - i]);
  return out;
}

std::string jami::layer3_sbox(const std::string& data, bool encrypt) {
  std::string out(data.size(), '\0');
  for (std::uint64_t p = 0; p < data.size(); ++p) {
    const auto b = byte_at(data, p);
    // The inverse removes the mask, then the rotation, then looks the byte up. The cast is needed
    // because XOR promotes to int, which std::rotr does not accept, and the rotation must be over
    // 8 bits.
    const auto result = encrypt
                            ? static_cast<unsigned char>(std::rotl(sbox[b], 2) ^ sbox_mask)
                            : inverse_sbox[std::rotr(static_cast<unsigned char>(b ^ sbox_mask), 2)];
    out[p] = static_cast<char>(result);
  }
  return out;
}

std::string jami::layer4_diffusion(const std::string& data, bool encrypt) {
  std::string out = data;
  const std::uint64_t n = out.size();
  if (encrypt) {
    // Going up, out[i - 1] is already an output, which makes this a running XOR: 1, 2, 3 becomes
    // 1, 3, 0.
    for (std::uint64_t i = 1; i < n; ++i) out[i] = static_cast<char>(out[i] ^ out[i - 1]);
  } else {
    // Going down, out[i - 1] is still an input: 1, 3, 0 gives 1, 2, 3 again. Byte 0 stays as it
    // is, and lengths 0 and 1 skip the loop.
    for (std::uint64_t i = n; i-- > 1;) out[i] = static_cast<char>(out[i] ^ out[i - 1]);
  }
  return out;
}

std::string jami::layer5_checksum(const std::string& data, bool encrypt) {
  if (encrypt) {
    unsigned char checksum = 0;
    for (const char c : data) checksum ^= static_cast<unsigned char>(c);
    std::string out = data;
    // Empty data yields a single zero byte here, whereas encrypt_once returns before reaching this
    // layer.
    out.push_back(static_cast<char>(checksum));
    return out;
  }
  return checked_body(data);
}

std::string jami::encryptOnce(const std::string& data) {
  return encrypt_once(data);
}

std::string jami::decryptOnce(const std::string& data) {
  return decrypt_once(data);
}

// Each round makes non-empty data one byte longer, by the checksum; empty data stays empty.
std::string jami::encrypt_once(std::string_view data) {
  if (data.empty()) return {};
  auto result = bitwise(data, true);
  result = layer2_permutation(result, true);
  result = layer3_sbox(result, true);
  result = layer4_diffusion(result, true);
  return layer5_checksum(result, true);
}

std::string jami::decrypt_once(std::string_view data) {
  if (data.empty()) return {};
  return undo_layers(checked_body(data));
}

// Reports a checksum mismatch as nullopt where decrypt_once throws. Empty input is a success
// holding an empty string, so callers must test the optional and not the text.
std::optional<std::string> jami::tryDecryptOnce(std::string_view data) {
  if (data.empty()) return std::string();
  if (!checksum_holds(data)) return std::nullopt;
  return undo_layers(std::string(data.substr(0, data.size() - 1)));
}

}  // namespace gongjv

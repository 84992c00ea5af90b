// The hex form: table-driven both ways, with no branch on the character class. Decoding folds
// every character's class into one flag and looks at it once, at the end. The bulk of each
// text runs in the active kernels; the steps here finish what they leave.
#include <gongjv>

#include "cipher/hex_tables.h"
#include "cipher/kernels.h"
#include "envelope.h"

namespace gongjv {
namespace {

using detail::hex_chars;
using detail::hex_digit_values;
using detail::not_a_digit;

// Decodes text into bytes (half its length, the length checked even); false when any
// character is not a digit.
bool decode(const std::string& text, unsigned char* bytes) {
  const std::size_t n = text.size() / 2;
  unsigned char bad = 0;
  std::size_t i = detail::active_kernels().from_hex(text.data(), n, bytes, bad);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  for (; i < n; ++i) {
    const unsigned char high = hex_digit_values[in[2 * i]];
    const unsigned char low = hex_digit_values[in[2 * i + 1]];
    bad |= high | low;
    bytes[i] = static_cast<unsigned char>((high << 4) | low);
  }
  return (bad & not_a_digit) == 0;
}

// The envelope spelled by text, opened in its own buffer: the plain text lies back to front at
// buffer[1, 1 + result). 0 for every text that does not decrypt.
std::size_t open_hex(const std::string& text, std::string& buffer) {
  if (text.empty() || text.size() % 2 != 0) return 0;
  buffer = detail::large_buffer(text.size() / 2);
  buffer.resize(text.size() / 2);
  auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
  if (!decode(text, bytes)) return 0;
  return detail::open_in_place_reversed(bytes, buffer.size());
}

}  // namespace

std::string jami::toHex(const std::string& bytes) {
  std::string text = detail::large_buffer(bytes.size() * 2);
  text.resize(bytes.size() * 2);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* out = text.data();
  for (std::size_t i = detail::active_kernels().to_hex(in, bytes.size(), out); i < bytes.size();
       ++i) {
    out[2 * i] = hex_chars[in[i] >> 4];
    out[2 * i + 1] = hex_chars[in[i] & 15];
  }
  return text;
}

std::string jami::fromHex(const std::string& text) {
  if (text.size() % 2 != 0) return {};
  std::string bytes = detail::large_buffer(text.size() / 2);
  bytes.resize(text.size() / 2);
  if (!decode(text, reinterpret_cast<unsigned char*>(bytes.data()))) return {};
  return bytes;
}

bool jami::canDecryptHex(const std::string& text) {
  try {
    std::string buffer;
    return open_hex(text, buffer) > 0;
  } catch (...) {
    return false;
  }
}

std::string jami::encryptToHex(const std::string& plain) {
  return toHex(encryptFiveTimes(plain));
}

std::string jami::decryptFromHex(const std::string& text) {
  try {
    std::string buffer;
    const std::size_t plain_size = open_hex(text, buffer);
    if (plain_size == 0) return {};
    // Reversing the marker with the text puts the text at the front.
    detail::reverse_bytes(reinterpret_cast<unsigned char*>(buffer.data()), plain_size + 1);
    buffer.resize(plain_size);
    return buffer;
  } catch (...) {
    return {};
  }
}

}  // namespace gongjv

// The hex form: table-driven both ways, with no branch on the character class. Decoding folds
// every character's class into one flag and looks at it once, at the end.
#include <array>
#include <cstring>
#include <gongjv>

namespace gongjv {
namespace {

constexpr char hex_chars[] = "0123456789ABCDEF";

// The two digits of every byte value, in the order they are written.
constexpr auto digit_pairs = [] {
  std::array<std::array<char, 2>, 256> pairs{};
  for (std::size_t b = 0; b < pairs.size(); ++b) pairs[b] = {hex_chars[b >> 4], hex_chars[b & 15]};
  return pairs;
}();

// A digit's value, or not_a_digit for every other byte.
constexpr unsigned char not_a_digit = 0x80;
constexpr auto digit_values = [] {
  std::array<unsigned char, 256> values{};
  values.fill(not_a_digit);
  for (unsigned char c = 0; c < 10; ++c) values['0' + c] = c;
  for (unsigned char c = 0; c < 6; ++c) values['A' + c] = values['a' + c] = 10 + c;
  return values;
}();

}  // namespace

std::string jami::toHex(const std::string& bytes) {
  std::string text(bytes.size() * 2, '\0');
  char* out = text.data();
  for (const char c : bytes) {
    std::memcpy(out, digit_pairs[static_cast<unsigned char>(c)].data(), 2);
    out += 2;
  }
  return text;
}

std::string jami::fromHex(const std::string& text) {
  if (text.size() % 2 != 0) return {};
  std::string bytes(text.size() / 2, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  unsigned char classes = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char high = digit_values[in[2 * i]];
    const unsigned char low = digit_values[in[2 * i + 1]];
    classes |= high | low;
    bytes[i] = static_cast<char>((high << 4) | low);
  }
  if (classes & not_a_digit) return {};
  return bytes;
}

bool jami::canDecryptHex(const std::string& text) {
  return !decryptFromHex(text).empty();
}

std::string jami::encryptToHex(const std::string& plain) {
  return toHex(encryptFiveTimes(plain));
}

std::string jami::decryptFromHex(const std::string& text) {
  try {
    if (text.empty() || text.size() % 2 != 0) return {};
    const std::string envelope = fromHex(text);
    if (envelope.empty()) return {};
    return decryptFiveTimes(envelope);
  } catch (...) {
    return {};
  }
}

}  // namespace gongjv

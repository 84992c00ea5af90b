// The digits of the hex form, as tables shared by every path.
#pragma once

#include <array>
#include <cstdint>

namespace gongjv::detail {

inline constexpr char hex_chars[] = "0123456789ABCDEF";

// The two digits of every byte value as they lie in memory on a little-endian machine.
inline constexpr auto hex_digit_pairs = [] {
  std::array<std::uint16_t, 256> pairs{};
  for (unsigned b = 0; b < pairs.size(); ++b) {
    pairs[b] = static_cast<std::uint16_t>(hex_chars[b >> 4] | hex_chars[b & 15] << 8);
  }
  return pairs;
}();

// A digit's value (either case), or not_a_digit for every other byte.
inline constexpr unsigned char not_a_digit = 0x80;
inline constexpr auto hex_digit_values = [] {
  std::array<unsigned char, 256> values{};
  values.fill(not_a_digit);
  for (unsigned char c = 0; c < 10; ++c) values['0' + c] = c;
  for (unsigned char c = 0; c < 6; ++c) values['A' + c] = values['a' + c] = 10 + c;
  return values;
}();

}  // namespace gongjv::detail

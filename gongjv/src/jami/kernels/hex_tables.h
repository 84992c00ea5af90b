// The digits of the hex form, as tables shared by every path.
#pragma once

#include <array>
#include <cstdint>

namespace gongjv::detail {

inline constexpr char hex_chars[] = "0123456789ABCDEF";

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

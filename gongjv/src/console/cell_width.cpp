#include "console/cell_width.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "cell_width_table.h"  // made from the Unicode data files at build time

namespace gongjv {
namespace {

using cell_width_table::code_point_range;

bool in(std::span<const code_point_range> ranges, char32_t code_point) {
  const auto after = std::upper_bound(
      ranges.begin(), ranges.end(), code_point,
      [](char32_t point, const code_point_range& range) { return point < range.first; });
  return after != ranges.begin() && code_point <= std::prev(after)->last;
}

std::size_t cells_of(char32_t code_point) {
  if (in(cell_width_table::no_cell, code_point)) return 0;
  return in(cell_width_table::two_cells, code_point) ? 2 : 1;
}

// The length of the well-formed UTF-8 sequence of two to four bytes that text starts with, and
// its code point; 0 when there is none. Overlong forms, surrogates and code points beyond
// U+10FFFF are not well-formed.
std::size_t decode(std::string_view text, char32_t& code_point) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t at = 1; at < length; ++at) {
    const unsigned next = byte(at);
    if (next < (at == 1 ? low : 0x80) || next > (at == 1 ? high : 0xBF)) return 0;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return length;
}

}  // namespace

std::size_t display_cells(std::string_view text, platform::text_encoding encoding) {
  if (encoding == platform::text_encoding::one_cell_per_byte) return text.size();
  std::size_t cells = 0;
  while (!text.empty()) {
    char32_t code_point = 0;
    const std::size_t length =
        static_cast<unsigned char>(text.front()) < 0x80 ? 0 : decode(text, code_point);
    if (length == 0) {
      ++cells;
      text.remove_prefix(1);
    } else {
      cells += cells_of(code_point);
      text.remove_prefix(length);
    }
  }
  return cells;
}

std::size_t cells_on_output(std::string_view text) {
  return display_cells(platform::text_as_shown(text), platform::output_encoding());
}

}  // namespace gongjv

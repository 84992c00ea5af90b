/*
 * Checks display_cells, which says how many terminal cells a text takes, against tables of texts
 * with their expected counts. In UTF-8 a well-formed character takes zero, one or two cells, while
 * a byte that belongs to no well-formed character takes one. With one_cell_per_byte the count is
 * simply the text's length. Each case is independent, and the trace names the UTF-8 case that
 * failed.
 */
#include "console/cell_width.h"

#include <gtest/gtest.h>

#include <string>

namespace gongjv {
namespace {

using platform::text_encoding;

TEST(cell_width, utf8_counts_the_cells_a_terminal_draws) {
  struct width_case {
    const char* name;
    std::string text;
    std::size_t cells;
  };
  // "点击了 设置" is five ideographs of two cells and a space of one, so 11. Control characters differ
  // by range: the ASCII ones take a cell each, U+0085 takes none. The ASCII control text gives its
  // length, 6, because it holds a NUL that would otherwise end it.
  for (const auto& [name, text, cells] : {
           width_case{"nothing", "", 0},
           width_case{"ASCII", "-- [ok] --", 10},
           // Every ASCII byte keeps its cell, so that ASCII layouts stay where they were.
           width_case{"ASCII control bytes", std::string("a\tb\0c\x7f", 6), 6},
           width_case{"CJK ideographs", "设置", 4},
           width_case{"CJK and ASCII", "点击了 设置", 11},
           width_case{"fullwidth letter", "\uFF21", 2},
           width_case{"halfwidth katakana", "\uFF71", 1},
           width_case{"Hangul syllable", "\uD55C", 2},
           width_case{"conjoining Hangul: leading consonant, then vowel", "\u1100\u1161", 2},
           width_case{"combining acute accent", "e\u0301", 1},
           width_case{"enclosing circle", "a\u20DD", 1},
           width_case{"ideographic tone mark, wide yet combining", "\u4E00\u302A", 2},
           width_case{"zero width joiner and space", "a\u200D\u200Bb", 2},
           width_case{"soft hyphen, drawn as a hyphen", "\u00AD", 1},
           width_case{"C1 control", "\u0085", 0},
           width_case{"emoji", "\U0001F600", 2},
           width_case{"emoji presentation selector", "\u2764\uFE0F", 1},
           width_case{"unassigned code point of plane 3, wide by default", "\U0003FFF0", 2},
           width_case{"Greek and Cyrillic", "\u03B1\u0436", 2},
       }) {
    SCOPED_TRACE(name);
    EXPECT_EQ(display_cells(text, text_encoding::utf8), cells);
  }
}

TEST(cell_width, utf8_counts_a_cell_for_each_byte_that_starts_no_character) {
  struct invalid_case {
    const char* name;
    std::string text;
    std::size_t cells;
  };
  // A broken sequence counts byte by byte, not as one replacement character: the overlong E0 80 AF
  // gives 3. Decoding resumes right after a stray byte, so the last case is 2 + 1 + 2 = 5. The
  // literal before "a" is split because \xAEa would read as one longer hex escape.
  for (const auto& [name, text, cells] : {
           invalid_case{"lone continuation bytes", "\x80\xBF", 2},
           invalid_case{"bytes never in UTF-8", "\xC0\xC1\xF5\xFF", 4},
           invalid_case{"ideograph cut short, then ASCII",
                        "\xE8\xAE"
                        "a",
                        3},
           invalid_case{"ideograph cut short at the end", "\xE8\xAE", 2},
           invalid_case{"overlong slash", "\xC0\xAF", 2},
           invalid_case{"overlong three bytes", "\xE0\x80\xAF", 3},
           invalid_case{"surrogate", "\xED\xA0\x80", 3},
           invalid_case{"beyond U+10FFFF", "\xF4\x90\x80\x80", 4},
           invalid_case{"GBK bytes read as UTF-8", "\xC9\xE8\xD6\xC3", 4},
           invalid_case{"well-formed around a stray byte", "设\x80置", 5},
       }) {
    SCOPED_TRACE(name);
    EXPECT_EQ(display_cells(text, text_encoding::utf8), cells);
  }
}

// A console in code page 936 draws a GBK character of two bytes in two cells.
TEST(cell_width, one_cell_per_byte_counts_bytes) {
  // "设置" is six bytes and so six cells here, against four as UTF-8.
  for (const std::string& text : {std::string("-- [ok] --"), std::string("\xC9\xE8\xD6\xC3"),
                                  std::string("设置"), std::string("\0\x80\xFF", 3)}) {
    EXPECT_EQ(display_cells(text, text_encoding::one_cell_per_byte), text.size());
  }
}

}  // namespace
}  // namespace gongjv

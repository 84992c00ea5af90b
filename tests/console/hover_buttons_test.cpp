/*
 * Calls the hover buttons against a fake console and checks three things: the text on row 5, the
 * attribute of its cells and the answer returned. The fixture scripts the window origin, mouse and
 * left button, and the button call reads them back through the fake platform. A reset() drops that
 * script, so place() has to follow it, and the mouse and key come after that. The single tests pin
 * pdbj's range, attribute and fallbacks; the two parameterised suites give each layout its
 * expected text and find its mouse range by trying one column after another.
 */
#include <algorithm>
#include <functional>
#include <gongjv>
#include <string>
#include <vector>

#include "fakes/recording_platform.h"

namespace gongjv {
namespace {

// The high bit of a key state means the key is down. As a 16-bit short the value is negative, so
// the cast is needed.
constexpr short left_button_down = static_cast<short>(0x8000);

// The client area starts at screen pixel (100, 50); the font is 8 x 16.
class hover_buttons : public fake::recorded_test {
 protected:
  void SetUp() override {
    recorded_test::SetUp();
    place();
  }
  // To be called again after each reset(), or the origin that put_mouse_on() counts from and the
  // chosen encoding are lost.
  void place() {
    answers().client_origin = {100, 50};
    answers().output_encoding = encoding_;
  }
  void put_mouse_on(int row, int column) {
    // Gives the top left pixel of a cell counted from 1: row 5, column 15 is (100 + 14 * 8, 50 + 4
    // * 16) = (212, 114). Columns below 1 land left of the client area, so column -20 is x = -68.
    answers().mouse = {100 + (column - 1) * 8, 50 + (row - 1) * 16};
  }
  void press_left_button() { answers().key_states[0x01] = left_button_down; }

  // The columns of row over which a button call returns true with the left button down.
  std::vector<int> pressable_columns(int row, const std::function<bool()>& button) {
    std::vector<int> columns;
    // The sweep reaches past both ends of the ranges expected below, which run from -3 up to 28. A
    // range touching -20 or 40 would be cut off unnoticed, so a wider layout needs wider limits.
    for (int column = -20; column <= 40; ++column) {
      // The button draws each time it is asked, so each column starts from a fresh console. This
      // also wipes what the caller drew: drawn_row() has to be read before the sweep.
      reset();
      place();
      press_left_button();
      put_mouse_on(row, column);
      if (button()) columns.push_back(column);
    }
    return columns;
  }

  // The text drawn on row 5, the buttons' row, from column 1.
  std::string drawn_row() { return console().row_text(5); }

  // How often a primitive was called.
  long count(const std::string& call) { return std::count(calls().begin(), calls().end(), call); }

  // How the console draws text, kept across reset() by place().
  platform::text_encoding encoding_ = platform::text_encoding::one_cell_per_byte;
};

// Both ends are included, so 8 and 10 give 8, 9, 10; a first above last gives an empty list.
std::vector<int> columns_from(int first, int last) {
  std::vector<int> columns;
  for (int column = first; column <= last; ++column) columns.push_back(column);
  return columns;
}

// What every drawing leaves: the cursor hidden at size 8, Quick Edit off with every other bit of
// the input mode kept, and bright white on black in force for what follows.
void expect_button_state_after(const fake::console_state& console, const fake::script& answers) {
  EXPECT_FALSE(console.cursor_visible);
  EXPECT_EQ(console.cursor_size, 8u);
  // The fake starts with input mode 0x1F7; taking out the Quick Edit bit 0x40 leaves 0x1B7.
  EXPECT_EQ(answers.input_mode, 0x1B7u);
  EXPECT_EQ(console.attribute, 15);
}

TEST_F(hover_buttons, pdbj_hovered_with_the_left_button_down_lights_the_text_and_is_true) {
  // "button" covers columns 9 to 14, so column 15 is past the last letter but still within the
  // range passed to pdbj. The range is independent of the text.
  put_mouse_on(5, 15);
  press_left_button();
  EXPECT_TRUE(pdbj(5, 9, 9, 15, 12, "button"));
  EXPECT_EQ(drawn_row(), "........button");
  // The lit attribute is the plain one moved into the background's four bits: 12 * 16 = 192,
  // leaving a black foreground.
  for (int column = 9; column <= 14; ++column) EXPECT_EQ(console().attribute_at(5, column), 192);
  expect_button_state_after(console(), answers());
}

// Reading a key on a terminal takes its press: a button the mouse is not over must leave it.
TEST_F(hover_buttons, pdbj_not_hovered_draws_the_plain_attribute_and_reads_no_key) {
  // Column 10 is within the range, so the row alone keeps the button from being hovered.
  put_mouse_on(4, 10);
  press_left_button();
  EXPECT_FALSE(pdbj(5, 9, 9, 15, 12, "button"));
  EXPECT_EQ(drawn_row(), "........button");
  for (int column = 9; column <= 14; ++column) EXPECT_EQ(console().attribute_at(5, column), 12);
  // The button is scripted as down, so a false answer alone would not show whether the key had
  // been read.
  EXPECT_EQ(count("key_state 1"), 0);
  expect_button_state_after(console(), answers());
}

TEST_F(hover_buttons, pdbj_counts_both_ends_of_the_range_on_its_row_only) {
  struct mouse_case {
    int row, column;
    bool button_down;
    unsigned short attribute;
    bool result;
  };
  // Columns 9 and 15 are the ends of the range, 8 and 16 the first ones outside it, and rows 4 and
  // 6 the neighbours. Hovering alone lights the text; a true answer needs the button down as well.
  for (const auto& [row, column, button_down, attribute, result] : {
           mouse_case{5, 9, false, 192, false},
           mouse_case{5, 9, true, 192, true},
           mouse_case{5, 15, false, 192, false},
           mouse_case{5, 15, true, 192, true},
           mouse_case{5, 8, true, 12, false},
           mouse_case{5, 16, true, 12, false},
           mouse_case{4, 12, true, 12, false},
           mouse_case{6, 12, true, 12, false},
       }) {
    SCOPED_TRACE(testing::Message() << "mouse on row " << row << ", column " << column
                                    << (button_down ? ", button down" : ", button up"));
    reset();
    place();
    put_mouse_on(row, column);
    if (button_down) press_left_button();
    EXPECT_EQ(pdbj(5, 9, 9, 15, 12, "button"), result);
    EXPECT_EQ(console().attribute_at(5, 9), attribute);
    expect_button_state_after(console(), answers());
  }
}

// The answer follows the key's state and not the moment of the press, so a caller that loops over
// pdbj gets true again on each pass while the button is down.
TEST_F(hover_buttons, pdbj_stays_true_while_the_button_is_held) {
  put_mouse_on(5, 10);
  press_left_button();
  for (int call = 0; call < 3; ++call) EXPECT_TRUE(pdbj(5, 9, 9, 15, 12, "button"));
}

TEST_F(hover_buttons, pdbj_cuts_the_attribute_to_16_bits) {
  struct attribute_case {
    int attribute;
    bool hovered;
    unsigned short drawn;
  };
  // A hovered attribute is shifted left by 4 and then cut: 0x12345 becomes 0x123450, of which
  // 0x3450 is left. The plain one is only cut, so 0x1000C is drawn as 0x000C, which is 12.
  for (const auto& [attribute, hovered, drawn] : {
           attribute_case{0x12345, true, 0x3450},
           attribute_case{0x7FFFFFFF, true, 0xFFF0},
           attribute_case{-1, true, 0xFFF0},
           attribute_case{0x1000C, false, 12},
       }) {
    SCOPED_TRACE(drawn);
    reset();
    place();
    // Row 1 keeps the mouse off the button for the plain case.
    put_mouse_on(hovered ? 5 : 1, 10);
    pdbj(5, 9, 9, 15, attribute, "text");
    EXPECT_EQ(console().attribute_at(5, 9), drawn);
  }
}

// With no usable font size pdbj must neither divide by zero nor lose the mouse. It is 112 pixels
// right of the origin and 64 below, which cells of 8 x 16 turn into column 15, row 5.
TEST_F(hover_buttons, pdbj_finds_the_mouse_cell_with_a_zero_or_unread_font) {
  for (bool readable : {true, false}) {
    reset();
    place();
    answers().font_readable = readable;
    answers().font_width = 0;
    answers().font_height = 0;
    put_mouse_on(5, 15);
    press_left_button();
    EXPECT_TRUE(pdbj(5, 9, 9, 15, 12, "button"));
  }
}

// The mode can't be written back with one bit cleared if it was never read, so it keeps its
// starting value 0x1F7, and the text is drawn all the same.
TEST_F(hover_buttons, pdbj_leaves_an_unreadable_input_mode_alone) {
  answers().input_mode_readable = false;
  pdbj(5, 9, 9, 15, 12, "button");
  EXPECT_EQ(answers().input_mode, 0x1F7u);
  EXPECT_EQ(drawn_row(), "........button");
}

// Centred on a 400-pixel-high client area: centre column 12.
struct layout_case {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // Called once for the drawing and then once for each column of the sweep, so it has to do the
  // same each time.
  std::function<bool()> button;
  const char* drawn;  // row 5 from column 1
  int first, last;    // the mouse range
};

class hover_layouts : public hover_buttons, public ::testing::WithParamInterface<layout_case> {};

// ASCII takes the same cells whether the console counts bytes or UTF-8 characters.
TEST_P(hover_layouts, draw_where_they_should_and_answer_over_their_range) {
  const auto& layout = GetParam();
  for (auto encoding :
       {platform::text_encoding::one_cell_per_byte, platform::text_encoding::utf8}) {
    SCOPED_TRACE(encoding == platform::text_encoding::utf8 ? "UTF-8" : "one cell per byte");
    // Has to be set before place(), which copies it into the script.
    encoding_ = encoding;
    reset();
    place();
    layout.button();
    EXPECT_EQ(drawn_row(), layout.drawn);
    EXPECT_EQ(pressable_columns(5, layout.button), columns_from(layout.first, layout.last));
  }
}

// A centred label starts at 12 minus half its width, rounded down, and its range is 12 plus or
// minus that half: "abcdef" starts at 9 and answers over 9 to 15, "abcde" over 10 to 14. The 30
// letters start at -3, so the four in columns -3 to 0 are not drawn. In pddj_kh the label follows
// the text and bracket: 3 + 4 + 1 = 8. Centring in the width gives (50 - 6) / 2 = 22 empty
// columns, so the label starts at 23 and its range ends with it, at 28.
INSTANTIATE_TEST_SUITE_P(
    centred_and_bracketed, hover_layouts,
    ::testing::Values(
        layout_case{"pddj_zj_even", [] { return pddj_zj(5, 12, "abcdef"); }, "........abcdef", 9,
                    15},
        layout_case{"pddj_zj_odd", [] { return pddj_zj(5, 12, "abcde"); }, ".........abcde", 10,
                    14},
        layout_case{"pddj_zj_wider_than_twice_the_centre",
                    [] { return pddj_zj(5, 12, "abcdefghijklmnopqrstuvwxyz0123"); },
                    "efghijklmnopqrstuvwxyz0123", -3, 27},
        layout_case{"pddj_zj_kh_even", [] { return pddj_zj_kh(5, 12, "LLLL", "bbb", "aa"); },
                    ".....bbb[LLLL]aa", 10, 14},
        // The closing bracket follows an odd label too, rather than lying under it.
        layout_case{"pddj_zj_kh_odd", [] { return pddj_zj_kh(5, 12, "LLLLL", "bbb", "aa"); },
                    ".....bbb[LLLLL]aa", 10, 14},
        layout_case{"pddj_zj_kh_before_off_the_left_edge",
                    [] { return pddj_zj_kh(5, 12, "LLLL", "before-text", ""); }, "ore-text[LLLL]",
                    10, 14},
        layout_case{"pddj_kh_even", [] { return pddj_kh(5, 3, 12, "LL", "bbbb", "aa"); },
                    "..bbbb[LL]aa", 8, 9},
        layout_case{"pddj_kh_odd", [] { return pddj_kh(5, 3, 12, "LLL", "bbbb", "aa"); },
                    "..bbbb[LLL]aa", 8, 10},
        layout_case{"pddj_kh_negative_column", [] { return pddj_kh(5, -3, 12, "LL", "b", "a"); },
                    "]a", -1, 0},
        // The console's text area is 50 columns wide.
        layout_case{"centred_in_width_even",
                    [] { return hover_button_centred_in_width(5, 12, "abcdef"); },
                    "......................abcdef", 23, 28},
        layout_case{"centred_in_width_odd",
                    [] { return hover_button_centred_in_width(5, 12, "abcde"); },
                    "......................abcde", 23, 27}),
    [](const auto& info) { return std::string(info.param.name); });

// Labels of CJK characters as a terminal (UTF-8) and a console in code page 936 (GBK) draw
// them, two cells each: flush against their brackets, and lit over the cells they cover (and,
// centred, the one after an even width, as for ASCII). "设置" in GBK is C9E8 D6C3, "更多" B8FC
// B6E0.
struct wide_label_case {
  const char* name;
  platform::text_encoding encoding;
  std::function<bool()> button;
  const char* drawn;  // row 5 from column 1
  int first, last;    // the mouse range
};

class wide_labels : public hover_buttons, public ::testing::WithParamInterface<wide_label_case> {};

TEST_P(wide_labels, sit_flush_and_answer_over_their_cells) {
  const auto& layout = GetParam();
  encoding_ = layout.encoding;
  // SetUp() has already scripted the default encoding, so the case's own one takes effect only
  // through a second call.
  place();
  layout.button();
  EXPECT_EQ(drawn_row(), layout.drawn);
  EXPECT_EQ(pressable_columns(5, layout.button), columns_from(layout.first, layout.last));
}

constexpr auto utf8 = platform::text_encoding::utf8;
// In GBK a Chinese character is two bytes and two cells wide, so one cell per byte gives the right
// width.
constexpr auto code_page_936 = platform::text_encoding::one_cell_per_byte;

// Widths are counted in cells: "设置" is 6 bytes in UTF-8 but 4 cells, so it starts at 12 - 2 = 10,
// where counting bytes would give 9. "设a" is 3 cells and starts at 12 - 1 = 11. In pddj_kh "更多 "
// fills columns 3 to 7 and the bracket column 8, so the label answers over 9 to 12.
INSTANTIATE_TEST_SUITE_P(
    utf8_and_code_page_936, wide_labels,
    ::testing::Values(wide_label_case{"pddj_zj_utf8", utf8, [] { return pddj_zj(5, 12, "设置"); },
                                      ".........设置", 10, 14},
                      wide_label_case{"centred_in_width_utf8", utf8,
                                      [] { return hover_button_centred_in_width(5, 12, "设置"); },
                                      ".......................设置", 24, 27},
                      wide_label_case{"pddj_zj_kh_utf8", utf8,
                                      [] { return pddj_zj_kh(5, 12, "设置", "-- ", " --"); },
                                      ".....-- [设置] --", 10, 14},
                      wide_label_case{"pddj_zj_kh_odd_utf8", utf8,
                                      [] { return pddj_zj_kh(5, 12, "设a", "-- ", " --"); },
                                      "......-- [设a] --", 11, 13},
                      wide_label_case{"pddj_kh_utf8", utf8,
                                      [] { return pddj_kh(5, 3, 12, "设置", "更多 ", "a"); },
                                      "..更多 [设置]a", 9, 12},
                      wide_label_case{
                          "pddj_zj_kh_code_page_936", code_page_936,
                          [] { return pddj_zj_kh(5, 12, "\xC9\xE8\xD6\xC3", "-- ", " --"); },
                          ".....-- [\xC9\xE8\xD6\xC3] --", 10, 14},
                      wide_label_case{"pddj_kh_code_page_936", code_page_936,
                                      [] {
                                        // Escapes fix the GBK bytes whatever encoding the compiler
                                        // uses for plain literals.
                                        return pddj_kh(5, 3, 12, "\xC9\xE8\xD6\xC3",
                                                       "\xB8\xFC\xB6\xE0 ", "a");
                                      },
                                      "..\xB8\xFC\xB6\xE0 [\xC9\xE8\xD6\xC3]a", 9, 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(hover_buttons, bracket_frames_are_drawn_in_the_attribute_in_force_before) {
  // Sets an attribute that differs from both the label's 12 and the 15 left behind at the end, so
  // each cell shows which one it was drawn in.
  de(3);
  pddj_kh(5, 3, 12, "LL", "bbbb", "aa");
  EXPECT_EQ(drawn_row(), "..bbbb[LL]aa");
  // Columns 3 to 12: "bbbb[" in 3, "LL" in 12, then "]aa" in 3 again. The closing part must return
  // to the earlier attribute although the label was drawn in between.
  const unsigned short expected[] = {3, 3, 3, 3, 3, 12, 12, 3, 3, 3};
  for (int column = 3; column <= 12; ++column) {
    EXPECT_EQ(console().attribute_at(5, column), expected[column - 3]) << "column " << column;
  }
  expect_button_state_after(console(), answers());
}

// The label and its brackets share one centre. Two readings could fall on either side of a resize
// and pull them apart.
TEST_F(hover_buttons, centred_brackets_take_one_reading_of_the_window) {
  pddj_zj_kh(5, 12, "LLLL", "bbb", "aa");
  EXPECT_EQ(calls().front(), "foreground_client_rect");
  EXPECT_EQ(count("foreground_client_rect"), 1);
}

}  // namespace
}  // namespace gongjv

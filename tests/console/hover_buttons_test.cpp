#include <algorithm>
#include <functional>
#include <gongjv>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/recording_platform.h"

namespace gongjv {
namespace {

using calls_t = std::vector<std::string>;

constexpr short left_button_down = static_cast<short>(0x8000);

// The client area starts at screen pixel (100, 50); the font is 8 x 16.
class hover_buttons : public fake::recorded_test {
 protected:
  void SetUp() override {
    recorded_test::SetUp();
    place();
  }
  void place() { answers().client_origin = {100, 50}; }
  void put_mouse_on(int row, int column) {
    answers().mouse = {100 + (column - 1) * 8, 50 + (row - 1) * 16};
  }
  void press_left_button() { answers().key_states[0x01] = left_button_down; }

  // The columns of row over which a button call returns true with the left button down.
  std::vector<int> pressable_columns(int row, const std::function<bool()>& button) {
    std::vector<int> columns;
    for (int column = -20; column <= 40; ++column) {
      reset();
      place();
      press_left_button();
      put_mouse_on(row, column);
      if (button()) columns.push_back(column);
    }
    return columns;
  }

  // What the logged moves and writes leave on a row, from column 1 to its last byte; '.' where
  // nothing was written.
  std::string drawn_row(int row) {
    std::string line(40, '.');
    int x = 0, y = 0;
    for (const auto& call : calls()) {
      std::istringstream words(call);
      std::string name;
      words >> name;
      if (name == "move_cursor") {
        words >> x >> y;
      } else if (name == "write") {
        for (char byte : call.substr(6)) {
          if (y == row - 1 && x >= 0 && x < static_cast<int>(line.size())) line[x] = byte;
          ++x;
        }
      }
    }
    return line.erase(line.find_last_not_of('.') + 1);
  }
};

std::vector<int> columns_from(int first, int last) {
  std::vector<int> columns;
  for (int column = first; column <= last; ++column) columns.push_back(column);
  return columns;
}

TEST_F(hover_buttons, pdbj_hovered_with_the_left_button_down_lights_the_text_and_is_true) {
  put_mouse_on(5, 15);
  press_left_button();
  EXPECT_TRUE(pdbj(5, 9, 9, 15, 12, "button"));
  EXPECT_EQ(calls(), (calls_t{"set_cursor_info 8 hidden", "read_input_mode",
                              "write_input_mode 0x1b7", "mouse_position", "screen_to_client",
                              "console_font_cell", "move_cursor 8 4", "set_text_attribute 192",
                              "write button", "flush", "key_state 1", "set_text_attribute 15"}));
}

TEST_F(hover_buttons, pdbj_not_hovered_draws_the_plain_attribute_and_reads_no_key) {
  put_mouse_on(4, 10);
  press_left_button();
  EXPECT_FALSE(pdbj(5, 9, 9, 15, 12, "button"));
  EXPECT_EQ(calls(),
            (calls_t{"set_cursor_info 8 hidden", "read_input_mode", "write_input_mode 0x1b7",
                     "mouse_position", "screen_to_client", "console_font_cell", "move_cursor 8 4",
                     "set_text_attribute 12", "write button", "flush", "set_text_attribute 15"}));
}

TEST_F(hover_buttons, pdbj_counts_both_ends_of_the_range_on_its_row_only) {
  struct mouse_case {
    int row, column;
    bool button_down;
    const char* attribute;
    bool result;
  };
  for (const auto& [row, column, button_down, attribute, result] : {
           mouse_case{5, 9, false, "set_text_attribute 192", false},
           mouse_case{5, 9, true, "set_text_attribute 192", true},
           mouse_case{5, 15, false, "set_text_attribute 192", false},
           mouse_case{5, 15, true, "set_text_attribute 192", true},
           mouse_case{5, 8, true, "set_text_attribute 12", false},
           mouse_case{5, 16, true, "set_text_attribute 12", false},
           mouse_case{4, 12, true, "set_text_attribute 12", false},
           mouse_case{6, 12, true, "set_text_attribute 12", false},
       }) {
    SCOPED_TRACE(testing::Message() << "mouse on row " << row << ", column " << column
                                    << (button_down ? ", button down" : ", button up"));
    reset();
    place();
    put_mouse_on(row, column);
    if (button_down) press_left_button();
    EXPECT_EQ(pdbj(5, 9, 9, 15, 12, "button"), result);
    const auto& log = calls();
    EXPECT_EQ(log.at(7), attribute);
    EXPECT_EQ(log.front(), "set_cursor_info 8 hidden");
    EXPECT_EQ(log.back(), "set_text_attribute 15");
  }
}

TEST_F(hover_buttons, pdbj_stays_true_while_the_button_is_held) {
  put_mouse_on(5, 10);
  press_left_button();
  for (int call = 0; call < 3; ++call) EXPECT_TRUE(pdbj(5, 9, 9, 15, 12, "button"));
}

TEST_F(hover_buttons, pdbj_cuts_the_attribute_to_16_bits) {
  struct attribute_case {
    int attribute;
    bool hovered;
    const char* set;
  };
  for (const auto& [attribute, hovered, set] : {
           attribute_case{0x12345, true, "set_text_attribute 13392"},     // 0x3450
           attribute_case{0x7FFFFFFF, true, "set_text_attribute 65520"},  // 0xFFF0
           attribute_case{-1, true, "set_text_attribute 65520"},
           attribute_case{0x1000C, false, "set_text_attribute 12"},
       }) {
    SCOPED_TRACE(set);
    reset();
    place();
    put_mouse_on(hovered ? 5 : 1, 10);
    pdbj(5, 9, 9, 15, attribute, "text");
    EXPECT_EQ(calls().at(7), set);
  }
}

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

TEST_F(hover_buttons, pdbj_leaves_an_unreadable_input_mode_alone) {
  answers().input_mode_readable = false;
  pdbj(5, 9, 9, 15, 12, "button");
  EXPECT_EQ(calls().at(1), "read_input_mode");
  EXPECT_EQ(calls().at(2), "mouse_position");
}

// Centred on a 400-pixel-high client area: centre column 12.
struct layout_case {
  const char* name;
  std::function<bool()> button;
  const char* drawn;  // row 5 from column 1
  int first, last;    // the mouse range
};

class hover_layouts : public hover_buttons, public ::testing::WithParamInterface<layout_case> {};

TEST_P(hover_layouts, draw_where_they_should_and_answer_over_their_range) {
  const auto& layout = GetParam();
  layout.button();
  EXPECT_EQ(drawn_row(5), layout.drawn);
  EXPECT_EQ(pressable_columns(5, layout.button), columns_from(layout.first, layout.last));
}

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
                    "]a", -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(hover_buttons, bracket_frames_are_drawn_before_the_label_in_the_current_attribute) {
  pddj_kh(5, 3, 12, "LL", "bbbb", "aa");
  EXPECT_EQ(calls(),
            (calls_t{"move_cursor 2 4", "write bbbb[", "move_cursor 9 4", "write ]aa",
                     "set_cursor_info 8 hidden", "read_input_mode", "write_input_mode 0x1b7",
                     "mouse_position", "screen_to_client", "console_font_cell", "move_cursor 7 4",
                     "set_text_attribute 12", "write LL", "flush", "set_text_attribute 15"}));
}

TEST_F(hover_buttons, centred_brackets_take_one_reading_of_the_window) {
  pddj_zj_kh(5, 12, "LLLL", "bbb", "aa");
  EXPECT_EQ(calls().front(), "foreground_client_rect");
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "foreground_client_rect"), 1);
}

}  // namespace
}  // namespace gongjv

// The mouse and the keys as the library reads them from what a terminal sends, and hover
// buttons drawn under a mouse report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <gongjv>
#include <string>
#include <vector>

#include "screen.h"
#include "support/pty_child.h"

namespace gongjv::testing {
namespace {

constexpr int rows = 24, columns = 80;  // the centre column is 12
constexpr int lit_exit = 10;

// An SGR mouse report: motion without a button (35), a left press (0) or its release.
std::string report(int code, int row, int column, char kind = 'M') {
  return "\x1b[<" + std::to_string(code) + ';' + std::to_string(column) + ';' +
         std::to_string(row) + kind;
}
std::string mouse_at(int row, int column) {
  return report(35, row, column);
}

// Runs then_do in a child once the library has read the input typed by the test: the input
// ends with a mouse report at (last_row, last_column), which is added to input without one, and
// every byte before it has been decoded once the library has read it. then_do's result is the
// child's exit status.
int after_input(const std::string& input, std::function<int()> then_do, std::string* output,
                int last_row = 9, int last_column = 9) {
  pty_child child(rows, columns, [&](child_link& link) {
    wz(true, true);  // switches mouse tracking on
    link.ready();
    link.wait_go();
    for (int tries = 0; wz(true, true) != pair_result{last_row, last_column}; ++tries) {
      if (tries == 500) std::exit(99);
      usleep(10000);
    }
    std::exit(then_do());
  });
  child.wait_ready();
  const bool has_report = input.find("\x1b[<") != std::string::npos;
  child.type(has_report ? input : input + mouse_at(last_row, last_column));
  child.go();
  const int ending = child.wait_exit();
  if (output) *output = child.output();
  return ending;
}

TEST(mouse, wz_gives_the_cell_of_the_last_report_in_cells_or_pixels) {
  const std::string input = mouse_at(2, 2) + mouse_at(4, 7);
  EXPECT_EQ(after_input(
                input,
                [] {
                  return wz(true, true) == pair_result{4, 7} ? 0 : 1;
                },
                nullptr, 4, 7),
            0);
  // 8 x 16 pixel cells, plus one.
  EXPECT_EQ(after_input(
                input,
                [] {
                  return wz(false, false) == pair_result{49, 49} ? 0 : 1;
                },
                nullptr, 4, 7),
            0);
}

// Before any report the mouse is off the screen, not over the first cell.
TEST(mouse, no_cell_lights_before_the_first_report) {
  pty_child child(rows, columns, [](child_link&) {
    if (wz(true, true) != pair_result{0, 0}) std::exit(1);
    pdbj(1, 1, 1, 1, 12, "x");
  });
  ASSERT_EQ(child.wait_exit(), 0);
  screen shown(rows, columns);
  shown.feed(child.output());
  EXPECT_EQ(shown.at(1, 1), (cell_look{"x", 9, default_colour}));
}

struct hover_case {
  std::string name;
  std::function<bool()> draw;
  int row, first, last;  // the label's cells
  int hover_row, hover_column;
  bool lit;
  friend void PrintTo(const hover_case& button, std::ostream* out) { *out << button.name; }
};

class hover_button : public ::testing::TestWithParam<hover_case> {};

// The label is lit (its colour as background, black text) on exactly its cells, or drawn in
// its colour on the terminal's background when the mouse is elsewhere.
TEST_P(hover_button, shows_its_colour_as_background_on_exactly_its_columns) {
  const hover_case& button = GetParam();
  std::string output;
  const int ending = after_input(
      mouse_at(button.hover_row, button.hover_column), [&] { return button.draw() ? lit_exit : 0; },
      &output, button.hover_row, button.hover_column);
  ASSERT_EQ(ending, 0) << "no click was made";
  screen shown(rows, columns);
  shown.feed(output);
  const cell_look lit{"", 0, 9}, unlit{"", 9, default_colour};
  for (int column = 1; column <= columns; ++column) {
    cell_look look = shown.at(button.row, column);
    look.text.clear();
    SCOPED_TRACE(column);
    if (column >= button.first && column <= button.last) {
      EXPECT_EQ(look, button.lit ? lit : unlit);
    } else {
      EXPECT_NE(look.background, 9);
      EXPECT_NE(look.foreground, 9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    layouts, hover_button,
    ::testing::Values(
        // "abcdef" centred: columns 9 to 14, mouse range 9 to 15.
        hover_case{"centred_first_column", [] { return pddj_zj(5, 12, "abcdef"); }, 5, 9, 14, 5, 9,
                   true},
        hover_case{"centred_after_the_text", [] { return pddj_zj(5, 12, "abcdef"); }, 5, 9, 14, 5,
                   15, true},
        hover_case{"centred_left_of_the_range", [] { return pddj_zj(5, 12, "abcdef"); }, 5, 9, 14,
                   5, 8, false},
        hover_case{"centred_right_of_the_range", [] { return pddj_zj(5, 12, "abcdef"); }, 5, 9, 14,
                   5, 16, false},
        hover_case{"centred_other_row", [] { return pddj_zj(5, 12, "abcdef"); }, 5, 9, 14, 4, 10,
                   false},
        // "<<[ok]>>" centred on the label: label in 11 and 12, mouse range 11 to 13.
        hover_case{"bracketed_centred", [] { return pddj_zj_kh(6, 12, "ok", "<<", ">>"); }, 6, 11,
                   12, 6, 13, true},
        hover_case{"bracketed_centred_outside", [] { return pddj_zj_kh(6, 12, "ok", "<<", ">>"); },
                   6, 11, 12, 6, 14, false},
        // "<<[ok]>>" from column 3: label in 6 and 7, mouse range exactly those.
        hover_case{"bracketed_placed", [] { return pddj_kh(7, 3, 12, "ok", "<<", ">>"); }, 7, 6, 7,
                   7, 7, true},
        hover_case{"bracketed_placed_on_the_bracket",
                   [] { return pddj_kh(7, 3, 12, "ok", "<<", ">>"); }, 7, 6, 7, 7, 8, false}),
    [](const auto& info) { return info.param.name; });

TEST(hover_button, reports_a_press_of_the_left_button_over_it_only) {
  const auto draw = [] { return pddj_zj(5, 12, "abcdef") ? lit_exit : 0; };
  EXPECT_EQ(after_input(report(0, 5, 10), draw, nullptr, 5, 10), lit_exit);
  EXPECT_EQ(after_input(report(0, 5, 20), draw, nullptr, 5, 20), 0);
  EXPECT_EQ(after_input(report(2, 5, 10), draw, nullptr, 5, 10), 0) << "right button";
}

constexpr int vk_lbutton = 0x01, vk_rbutton = 0x02, vk_mbutton = 0x04, vk_back = 0x08,
              vk_tab = 0x09, vk_return = 0x0D, vk_shift = 0x10, vk_control = 0x11, vk_escape = 0x1B,
              vk_space = 0x20, vk_end = 0x23, vk_home = 0x24, vk_left = 0x25, vk_up = 0x26,
              vk_right = 0x27, vk_down = 0x28;

struct keys_case {
  std::string name, input;
  std::vector<int> down, up;
  friend void PrintTo(const keys_case& keys, std::ostream* out) { *out << keys.name; }
};

class keys : public ::testing::TestWithParam<keys_case> {};

TEST_P(keys, typed_since_the_last_query_are_down) {
  const keys_case& keys = GetParam();
  const int ending = after_input(
      keys.input,
      [&] {
        for (int key : keys.down) {
          if (!axj(key)) return key;
        }
        for (int key : keys.up) {
          if (axj(key)) return 0x100 | key;
        }
        return 0;
      },
      nullptr);
  EXPECT_EQ(ending, 0) << "the first key that was wrong, 0x100 when it was down";
}

INSTANTIATE_TEST_SUITE_P(
    terminal_input, keys,
    ::testing::Values(
        keys_case{"letter", "q", {'Q'}, {vk_shift, 'W'}},
        keys_case{"capital", "Q", {'Q', vk_shift}, {}},
        keys_case{"digit_and_space", "7 ", {'7', vk_space}, {'8'}},
        keys_case{"enter_tab_backspace", "\r\t\x7f", {vk_return, vk_tab, vk_back}, {}},
        keys_case{"control_letter", "\x01", {vk_control, 'A'}, {}},
        keys_case{"arrows",
                  "\x1b[A\x1b[B\x1b[C\x1b[D",
                  {vk_up, vk_down, vk_right, vk_left},
                  {vk_escape, 'A'}},
        keys_case{"application_arrows", "\x1bOA", {vk_up}, {'O', vk_escape}},
        keys_case{"home_end", "\x1b[H\x1b[F", {vk_home, vk_end}, {'H', 'F'}},
        keys_case{"escape", "\x1b", {vk_escape}, {}},
        // Mouse reports are no keys.
        keys_case{"mouse_report",
                  report(0, 5, 5) + report(0, 5, 5, 'm') + mouse_at(9, 9),
                  {},
                  {vk_escape, 'M', '5', '0'}},
        // Mouse buttons: held, or clicked since the last query without a move since.
        keys_case{"left_held", report(0, 9, 9), {vk_lbutton}, {vk_rbutton, vk_mbutton}},
        keys_case{"right_held", report(2, 9, 9), {vk_rbutton}, {vk_lbutton}},
        keys_case{"middle_held", report(1, 9, 9), {vk_mbutton}, {vk_lbutton}},
        keys_case{"dragged", report(32, 9, 9), {vk_lbutton}, {}},
        keys_case{"clicked", report(0, 9, 9) + report(0, 9, 9, 'm'), {vk_lbutton}, {}},
        keys_case{"clicked_then_moved",
                  report(0, 3, 3) + report(0, 3, 3, 'm') + mouse_at(9, 9),
                  {},
                  {vk_lbutton}},
        keys_case{"wheel", report(64, 9, 9), {}, {vk_lbutton, vk_rbutton, vk_mbutton}}),
    [](const auto& info) { return info.param.name; });

TEST(keys, are_answered_once_per_press) {
  EXPECT_EQ(after_input(
                "q" + report(0, 9, 9) + report(0, 9, 9, 'm'),
                [] { return axj('Q') && !axj('Q') && axj(1) && !axj(1) ? 0 : 1; }, nullptr),
            0);
}

}  // namespace
}  // namespace gongjv::testing

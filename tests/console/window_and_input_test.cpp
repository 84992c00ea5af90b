/*
 * Checks the window, input mode, cursor and key functions by the platform calls they make. A test
 * scripts what the fake will answer, makes the call, then compares the recorded calls or the value
 * written back into the script. Loops over several cases reset the fake first, because the
 * recorded list would otherwise still hold the calls of the case before.
 */
#include <algorithm>
#include <gongjv>
#include <string>
#include <vector>

#include "fakes/recording_platform.h"

namespace gongjv {
namespace {

using calls_t = std::vector<std::string>;
using window_and_input = fake::recorded_test;

TEST_F(window_and_input, ggb_clears_only_the_frame_bits_and_repositions_once_with_0x23) {
  struct style_case {
    long read, written;
  };
  // The three bits 0x00070000 are cleared and the rest kept: 0x14CF0000 becomes 0x14C80000. The
  // casts are there because a 32-bit long can't hold 0xFFFFFFFF and braces refuse a narrowing
  // constant.
  for (const auto& [read, written] :
       {style_case{0x14CF0000, 0x14C80000},
        style_case{static_cast<long>(0xFFFFFFFF), static_cast<long>(0xFFF8FFFF)},
        style_case{0x00070000, 0}, style_case{0, 0}}) {
    SCOPED_TRACE(written);
    reset();
    answers().window_style = read;
    ggb();
    // The fake keeps the style in the field it was read from, so this is the value ggb wrote.
    EXPECT_EQ(answers().window_style, written);
    // Only after the style: the frame is redrawn with it.
    EXPECT_EQ(calls().back(), "set_window_position 1 0 0x23");
    EXPECT_EQ(std::count_if(
                  calls().begin(), calls().end(),
                  [](const std::string& call) { return call.starts_with("set_window_position"); }),
              1);
  }
}

// The null window is still asked for its style, as handle 0, but nothing is written and nothing
// repositioned after that.
TEST_F(window_and_input, ggb_without_a_console_window_writes_no_style) {
  answers().console_window = nullptr;
  ggb();
  EXPECT_EQ(calls(), (calls_t{"console_window", "read_window_style 0"}));
}

TEST_F(window_and_input, SetWindowTopMost_picks_insert_after_and_flags_from_its_two_flags) {
  struct topmost_case {
    bool topmost, no_activate;
    const char* position_call;
  };
  // The first flag picks -1 or -2 as the window to insert after; the second adds 0x10 to the flags
  // 0x3, giving 0x13.
  for (const auto& [topmost, no_activate, position_call] :
       {topmost_case{true, true, "set_window_position 3 -1 0x13"},
        topmost_case{false, false, "set_window_position 3 -2 0x3"},
        topmost_case{true, false, "set_window_position 3 -1 0x3"},
        topmost_case{false, true, "set_window_position 3 -2 0x13"}}) {
    SCOPED_TRACE(position_call);
    reset();
    // Window 3 has to be listed as live, or the call would end after is_window.
    answers().live_windows = {fake::handle(3)};
    EXPECT_TRUE(SetWindowTopMost(fake::handle(3), topmost, no_activate));
    EXPECT_EQ(calls(), (calls_t{"is_window 3", position_call}));
  }
}

TEST_F(window_and_input, SetWindowTopMost_fails_on_a_dead_window_without_repositioning) {
  EXPECT_FALSE(SetWindowTopMost(fake::handle(7), true, true));
  EXPECT_EQ(calls(), (calls_t{"is_window 7"}));
}

TEST_F(window_and_input, SetWindowTopMost_reports_a_refused_reposition) {
  answers().window_position_succeeds = false;
  EXPECT_FALSE(SetWindowTopMost(fake::handle(1), false, false));
  // The check of the window and a single attempt: a refusal is reported, not retried.
  EXPECT_EQ(calls().size(), 2u);
}

TEST_F(window_and_input, ycbj_clears_quick_edit_and_keeps_every_other_bit) {
  struct mode_case {
    unsigned long read;
    const char* written;
  };
  // Only bit 0x40 goes: 0x1F7 becomes 0x1B7. The mode is written back even if the bit was clear
  // already.
  for (const auto& [read, written] : {mode_case{0x1F7, "0x1b7"}, mode_case{0x1B7, "0x1b7"},
                                      mode_case{0x40, "0x0"}, mode_case{0, "0x0"}}) {
    SCOPED_TRACE(written);
    reset();
    answers().input_mode = read;
    ycbj();
    EXPECT_EQ(calls(), (calls_t{"read_input_mode", std::string("write_input_mode ") + written}));
  }
}

// Writing after a failed read would replace the whole mode with a value that never came from the
// console.
TEST_F(window_and_input, ycbj_leaves_an_unreadable_input_mode_alone) {
  answers().input_mode_readable = false;
  ycbj();
  EXPECT_EQ(calls(), (calls_t{"read_input_mode"}));
}

TEST_F(window_and_input, ycgb_hides_the_cursor_with_size_8) {
  ycgb();
  EXPECT_EQ(calls(), (calls_t{"set_cursor_info 8 hidden"}));
}

TEST_F(window_and_input, axj_and_ax_read_the_high_bit_of_the_key_state) {
  struct key_case {
    long long code;
    int key;  // what reaches GetKeyState: the code's low 32 bits
    short state;
    bool down;
  };
  // Only the sign of the 16-bit state counts: 0x8001 is down, while 0x7FFF, with each lower bit
  // set, is not. The code 0x100000041 loses its upper half and asks for key 0x41.
  for (const auto& [code, key, state, down] : {
           key_case{0x01, 0x01, static_cast<short>(0x8000), true},
           key_case{0x41, 0x41, static_cast<short>(0xFF80), true},
           key_case{0x41, 0x41, static_cast<short>(0x8001), true},
           key_case{0x41, 0x41, 0x0001, false},  // toggled, not down
           key_case{0x41, 0x41, 0x7FFF, false},
           key_case{0x41, 0x41, 0, false},
           key_case{0x100000041LL, 0x41, static_cast<short>(0x8000), true},
           key_case{-1, -1, 0, false},
       }) {
    SCOPED_TRACE(code);
    reset();
    answers().key_states[key] = state;
    EXPECT_EQ(axj(code), down);
    EXPECT_EQ(ax(code), down);
    const std::string query = "key_state " + std::to_string(key);
    // One query from axj and one from ax, both with the shortened code.
    EXPECT_EQ(calls(), (calls_t{query, query}));
  }
}

}  // namespace
}  // namespace gongjv

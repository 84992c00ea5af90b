#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gongjv>

#include "fakes/recording_platform.h"

namespace gongjv {
namespace {

using ::testing::ElementsAre;

class shell_test : public fake::recorded_test {};

TEST_F(shell_test, biaoti_sizes_the_console_before_titling_it) {
  biaoti(50, 25, "\xCE\xC4\xBC\xFE");
  EXPECT_THAT(calls(), ElementsAre("set_console_size 50 25", "set_title \xCE\xC4\xBC\xFE"));
}

TEST_F(shell_test, cd_waits_then_clears) {
  cd(0);
  cd(120);
  EXPECT_THAT(calls(), ElementsAre("sleep_for 0", "clear_screen", "sleep_for 120", "clear_screen"));
}

TEST_F(shell_test, de_hands_over_the_low_16_bits) {
  de(15);
  de(0x1C0F0);
  de(-1);
  EXPECT_THAT(calls(), ElementsAre("set_text_attribute 15", "set_text_attribute 49392",
                                   "set_text_attribute 65535"));
}

// A guard made while another lives changes nothing: the screen is left once, when the outermost
// ends, not when the inner one does.
TEST_F(shell_test, full_screen_guards_nest) {
  {
    const full_screen outer;
    {
      const full_screen inner;
      de(7);
    }
    de(15);
  }
  const full_screen again;
  EXPECT_THAT(calls(),
              ElementsAre("enter_full_screen", "set_text_attribute 7", "set_text_attribute 15",
                          "leave_full_screen", "enter_full_screen"));
}

}  // namespace
}  // namespace gongjv

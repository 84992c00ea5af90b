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

}  // namespace
}  // namespace gongjv

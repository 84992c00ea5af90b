// The progress line, drawn into the recording platform's standard output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fakes/recording_platform.h"
#include "progress.h"

namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

class progress_line_test : public gongjv::fake::recorded_test {};

TEST_F(progress_line_test, stays_off_a_pipe) {
  progress_line line(100);
  std::this_thread::sleep_for(600ms);
  line.update(50);
  line.erase();
  EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(progress_line_test, a_short_run_draws_nothing) {
  answers().output_terminal = true;
  progress_line line(100);
  line.update(50);
  line.update(100);
  line.erase();
  EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(progress_line_test, appears_after_half_a_second_a_few_times_a_second_then_goes) {
  answers().output_terminal = true;
  progress_line line(2000);
  std::this_thread::sleep_for(550ms);
  line.update(100);
  line.update(150);  // too soon after the last drawing
  std::this_thread::sleep_for(250ms);
  line.update(2000);
  line.erase();
  line.erase();
  EXPECT_THAT(calls(), ElementsAre("write \r100 / 2000  5%", "flush", "write \r2000 / 2000  100%",
                                   "flush", "erase_line"));
  EXPECT_EQ(console().row_text(1), "");
}

// With the rate: the folders a second so far, and the time the rest takes at that rate.
TEST_F(progress_line_test, with_the_rate_shows_it_and_the_time_left) {
  answers().output_terminal = true;
  progress_line line(1'000'000, true);
  std::this_thread::sleep_for(550ms);
  line.update(1000);
  ASSERT_THAT(calls(), SizeIs(2));
  // At most 2,000 folders a second, so the other 999,000 take minutes. (No regular expression:
  // Windows builds of GoogleTest take no character classes.)
  EXPECT_THAT(calls()[0],
              AllOf(StartsWith("write \r1000 / 1000000  0%  "), HasSubstr(" folders/s  "),
                    HasSubstr(" min "), EndsWith(" s left")));
}

}  // namespace

// The progress line, drawn into the recording platform's standard output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <gongjv>
#include <string>
#include <thread>
#include <vector>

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

class progress_line_test : public gongjv::fake::recorded_test {
 protected:
  // A terminal window columns wide, the program in front on it.
  void on_terminal(int columns = 200) {
    answers().output_terminal = true;
    // The console's own cells; the window's pixels, 50 cells of 8, do not count.
    answers().visible_columns = columns;
  }

  // What reached the screen: the writes, without "write ", and the erasures.
  std::vector<std::string> drawn() {
    std::vector<std::string> seen;
    for (const auto& call : calls()) {
      if (call.starts_with("write ")) seen.push_back(call.substr(6));
      if (call == "erase_line") seen.push_back(call);
    }
    return seen;
  }
};

TEST_F(progress_line_test, stays_off_a_pipe) {
  progress_line line(100);
  std::this_thread::sleep_for(600ms);
  line.update(50);
  line.erase();
  EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(progress_line_test, a_short_run_draws_nothing) {
  on_terminal();
  progress_line line(100);
  line.update(50);
  line.update(100);
  line.erase();
  EXPECT_THAT(drawn(), IsEmpty());
}

TEST_F(progress_line_test, appears_after_half_a_second_a_few_times_a_second_then_goes) {
  on_terminal();
  progress_line line(2000);
  std::this_thread::sleep_for(550ms);
  line.update(100);
  line.update(150);  // too soon after the last drawing
  std::this_thread::sleep_for(250ms);
  line.update(2000);
  line.erase();
  line.erase();
  EXPECT_THAT(drawn(),
              ElementsAre("\r100 / 2000  5%", "erase_line", "\r2000 / 2000  100%", "erase_line"));
  EXPECT_EQ(console().row_text(1), "");
}

// A job in the background leaves the shell's screen alone: no line, and no erasure of the
// line the shell's prompt is on.
TEST_F(progress_line_test, in_the_background_draws_and_erases_nothing) {
  on_terminal();
  answers().in_foreground = false;
  progress_line line(2000);
  std::this_thread::sleep_for(550ms);
  line.update(100);
  EXPECT_THAT(drawn(), IsEmpty());
  answers().in_foreground = true;  // fg
  line.update(200);
  answers().in_foreground = false;  // Ctrl-Z, bg
  line.erase();
  EXPECT_THAT(drawn(), ElementsAre("\r200 / 2000  10%"));
}

// The figure before " folders/s".
double rate_shown(const std::string& line) {
  const auto end = line.find(" folders/s");
  const auto start = line.rfind(' ', end - 1) + 1;
  return std::stod(line.substr(start, end - start));
}

// With the rate: the folders a second so far, and the time the rest takes at that rate.
TEST_F(progress_line_test, with_the_rate_shows_it_and_the_time_left) {
  on_terminal();
  progress_line line(1'000'000, true);
  std::this_thread::sleep_for(550ms);
  line.update(1000);
  ASSERT_THAT(drawn(), SizeIs(1));
  // At most 2,000 folders a second, so the other 999,000 take minutes. (No regular expression:
  // Windows builds of GoogleTest take no character classes.)
  EXPECT_THAT(drawn()[0], AllOf(StartsWith("\r1000 / 1000000  0%  "), HasSubstr(" folders/s  "),
                                HasSubstr(" min "), EndsWith(" s left")));
  EXPECT_LE(rate_shown(drawn()[0]), 2000);
}

// Of 550 ms, 450 stood stopped: 1000 folders in the 100 ms that ran are 10,000 a second.
TEST_F(progress_line_test, leaves_the_time_stopped_out_of_the_rate) {
  on_terminal();
  answers().time_stopped = 2s;  // before the line began: not its own
  progress_line line(1'000'000, true);
  std::this_thread::sleep_for(550ms);
  answers().time_stopped = 2s + 450ms;
  line.update(1000);
  ASSERT_THAT(drawn(), SizeIs(1));
  EXPECT_GE(rate_shown(drawn()[0]), 5000) << drawn()[0];
}

// However narrow the window, the line ends a cell short of its edge, so it never wraps: the
// fields that do not fit give way, the last first, and what remains is cut.
TEST_F(progress_line_test, fits_a_narrow_window) {
  struct narrow_case {
    int columns;
    std::string starts, ends;
  };
  const narrow_case cases[] = {
      {80, "\r1000 / 1000000  0%  ", " s left"},
      {40, "\r1000 / 1000000  0%  ", " folders/s"},
      {20, "\r1000 / 1000000  0%", "1000000  0%"},
      {10, "\r1000 / 10", "1000 / 10"},
  };
  for (const auto& [columns, starts, ends] : cases) {
    SCOPED_TRACE(columns);
    on_terminal(columns);
    calls().clear();
    progress_line line(1'000'000, true);
    std::this_thread::sleep_for(550ms);
    line.update(1000);
    ASSERT_THAT(drawn(), SizeIs(1));
    EXPECT_THAT(drawn()[0], AllOf(StartsWith(starts), EndsWith(ends)));
    EXPECT_LE(drawn()[0].size(), 1u + columns - 1);
  }
}

#ifndef _WIN32  // where the program's text is UTF-8; Windows holds it in GBK, a cell a byte
// In Chinese the fields count their cells, two a character: a field that fits in cells is
// drawn though its bytes are more, and a cut never splits a character.
TEST_F(progress_line_test, counts_the_cells_of_chinese_text) {
  gongjv::set_message_language("zh_CN");
  struct chinese_case {
    int columns;
    std::string starts, ends;
  };
  const chinese_case cases[] = {
      {46, "\r1000 / 1000000  0%  512 字节  每秒 ", " 项"},
      {26, "\r1000 / 1000000  0%  512 ", "512 "},
  };
  for (const auto& [columns, starts, ends] : cases) {
    SCOPED_TRACE(columns);
    on_terminal(columns);
    answers().output_encoding = gongjv::platform::text_encoding::utf8;
    calls().clear();
    progress_line line(1'000'000, true, true);
    std::this_thread::sleep_for(550ms);
    line.update(1000, 512);
    ASSERT_THAT(drawn(), SizeIs(1));
    EXPECT_THAT(drawn()[0], AllOf(StartsWith(starts), EndsWith(ends)));
  }
  gongjv::set_message_language("en");
}
#endif

// A window narrowed during the run: the longer line before is erased whole before the new one,
// which fits the new width, so nothing of the old one stays past its end.
TEST_F(progress_line_test, erases_a_longer_line_before_it_when_the_window_narrowed) {
  on_terminal(80);
  progress_line line(1'000'000, true);
  std::this_thread::sleep_for(550ms);
  line.update(1000);
  on_terminal(20);
  std::this_thread::sleep_for(250ms);
  line.update(2000);
  ASSERT_THAT(drawn(), SizeIs(3));
  EXPECT_GT(drawn()[0].size(), 40u);
  EXPECT_EQ(drawn()[1], "erase_line");
  EXPECT_EQ(drawn()[2], "\r2000 / 1000000  0%");
}

// One column leaves no room for a line that cannot wrap: what was drawn goes, nothing more.
TEST_F(progress_line_test, draws_nothing_in_a_window_one_column_wide) {
  on_terminal(30);
  progress_line line(1'000'000);
  std::this_thread::sleep_for(550ms);
  line.update(1000);
  on_terminal(1);
  std::this_thread::sleep_for(250ms);
  line.update(2000);
  line.update(3000);
  EXPECT_THAT(drawn(), ElementsAre("\r1000 / 1000000  0%", "erase_line"));
}

}  // namespace

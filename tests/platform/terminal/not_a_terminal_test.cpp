// With standard output a file or a pipe, the library writes the text it writes on purpose and
// not one byte of control sequences, and leaves the terminal of standard input as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <gongjv>
#include <iostream>

#include "support/pty_child.h"

namespace gongjv::testing {
namespace {

TEST(output_not_a_terminal, gets_only_the_text_written_on_purpose) {
  pty_child child(
      24, 80,
      [](child_link&) {
        de(12);
        biaoti(50, 25, "title");
        cd(0);
        ycgb();
        ycbj();
        ggb();
        SetWindowTopMost(nullptr, true, true);
        ydgb(2, 2);
        const bool no_window = GetActiveWindowSize() == pair_result{0, 0};
        wz(true, true);
        axj('Q');
        std::cout << "text:";
        ydgb_zj_sc(3, "abc");
        pddj_zj(1, 12, "ok");
        pddj_kh(2, 3, 10, "go", "<", ">");
        pddj_zj_kh(4, 9, "x", "(", ")");
        std::exit(no_window ? 0 : 1);
      },
      /*output_on_terminal=*/false);
  const termios found = child.input_mode();
  ASSERT_EQ(child.wait_exit(), 0);
  EXPECT_EQ(child.output(), "text:abcok<[]>go([])x");
  EXPECT_EQ(child.terminal_output(), "");
  EXPECT_EQ(child.input_mode().c_lflag, found.c_lflag);
}

// Stopped and continued with standard input on the terminal, the program sets up the input
// mode again, and writes nothing to the pipe.
TEST(output_not_a_terminal, gets_nothing_when_the_program_continues) {
  pty_child child(
      24, 80,
      [](child_link& link) {
        de(12);
        ycgb();
        axj('Q');
        std::cout << "text" << std::flush;
        link.ready();
        link.wait_go();
      },
      /*output_on_terminal=*/false);
  child.wait_ready();
  child.type("\x1a");  // Ctrl-Z
  child.wait_stop();
  child.signal_foreground(SIGCONT);
  child.go();
  ASSERT_EQ(child.wait_exit(), 0);
  EXPECT_EQ(child.output(), "text");
  EXPECT_EQ(child.terminal_output(), "");
}

}  // namespace
}  // namespace gongjv::testing

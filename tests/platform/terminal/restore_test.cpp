// The terminal as the library leaves it: put back however the program ends or stops, and set
// up again when it continues.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <cstdlib>
#include <gongjv>
#include <iostream>
#include <string>

#include "screen.h"
#include "support/pty_child.h"

namespace gongjv::testing {
namespace {

constexpr int rows = 24, columns = 80;
constexpr tcflag_t line_modes = ICANON | ECHO | ISIG;

// Changes everything the library changes: the screen (a full_screen guard that lives until
// exit), the title, mouse tracking, the input mode, a hidden cursor and a colour, and draws;
// then flushes, as a program does before it waits for something else than input.
void change_the_terminal() {
  static const full_screen whole_screen;
  biaoti(columns, rows, "program");
  wz(true, true);
  ycgb();
  ydgb(1, 1);
  de(12);
  std::cout << "drawn" << std::flush;
}

// What the shell showed before the program: a title and a line in red.
const std::string shell_screen = "\x1b]0;shell\a\x1b[31mbefore\x1b[0m\r\n";

// What a user sees once the program is gone: what it wrote, then the shell's next text.
struct left_behind {
  bool tracking, cursor_visible;
  cell_look shell_text;
  tcflag_t line_modes;
  std::string title;
  cell_look first_cell;
};

left_behind look(const pty_child& child, const std::string& next_text = "$") {
  screen shown(rows, columns);
  shown.feed(shell_screen);
  shown.feed(child.output());
  const cell_look first_cell = shown.at(1, 1);
  shown.feed("\x1b[" + std::to_string(rows) + ";1H" + next_text);
  return {shown.mouse_tracking(), shown.cursor_visible(),
          shown.at(rows, 1),      child.input_mode().c_lflag & line_modes,
          shown.title(),          first_cell};
}

class terminal_put_back : public ::testing::Test {
 protected:
  void expect_as_found(const left_behind& seen) {
    EXPECT_FALSE(seen.tracking);
    EXPECT_TRUE(seen.cursor_visible);
    EXPECT_EQ(seen.shell_text, (cell_look{"$", default_colour, default_colour}));
    EXPECT_EQ(seen.line_modes, found_modes_);
    EXPECT_EQ(seen.title, "shell");
    EXPECT_EQ(seen.first_cell, (cell_look{"b", 1, default_colour})) << "the shell's screen";
  }
  tcflag_t found_modes_ = line_modes;  // a fresh terminal's
};

TEST_F(terminal_put_back, at_normal_exit) {
  pty_child child(rows, columns, [](child_link& link) {
    change_the_terminal();
    link.ready();
    link.wait_go();
  });
  child.wait_ready();
  const left_behind changed = look(child);
  EXPECT_TRUE(changed.tracking);
  EXPECT_FALSE(changed.cursor_visible);
  EXPECT_EQ(changed.shell_text.foreground, 9);
  EXPECT_EQ(changed.line_modes, tcflag_t{ISIG}) << "reads keys as they come, without echo";
  EXPECT_EQ(changed.title, "program");
  EXPECT_EQ(changed.first_cell, (cell_look{"d", 9, default_colour})) << "the program's own screen";
  child.go();
  ASSERT_EQ(child.wait_exit(), 0);
  expect_as_found(look(child));
}

struct ending_signal {
  std::string name;
  int signal;
  std::string typed;  // the key that sends it, or nothing to send it directly
  friend void PrintTo(const ending_signal& ending, std::ostream* out) { *out << ending.name; }
};

class put_back_on_signal : public terminal_put_back,
                           public ::testing::WithParamInterface<ending_signal> {};

TEST_P(put_back_on_signal, which_then_ends_the_program) {
  pty_child child(rows, columns, [](child_link& link) {
    change_the_terminal();
    link.ready();
    link.wait_go();
  });
  child.wait_ready();
  if (GetParam().typed.empty()) {
    child.signal_foreground(GetParam().signal);
  } else {
    child.type(GetParam().typed);
  }
  EXPECT_EQ(child.wait_exit(), 128 + GetParam().signal);
  expect_as_found(look(child));
}

INSTANTIATE_TEST_SUITE_P(signals, put_back_on_signal,
                         ::testing::Values(ending_signal{"ctrl_c", SIGINT, "\x03"},
                                           ending_signal{"sigint", SIGINT, ""},
                                           ending_signal{"sigterm", SIGTERM, ""},
                                           ending_signal{"sighup", SIGHUP, ""}),
                         [](const auto& info) { return info.param.name; });

// Each call keeps a frame of its own, so the calls run out of any stack.
int overflow_the_stack(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return depth == 0 ? 0 : overflow_the_stack(depth + 1) + frame[0];
}

struct crash {
  std::string name;
  int signal;
  void (*cause)();    // run in the child; nullptr: the key typed causes it
  std::string typed;  // the key that sends the signal
  friend void PrintTo(const crash& c, std::ostream* out) { *out << c.name; }
};

class put_back_on_crash : public terminal_put_back, public ::testing::WithParamInterface<crash> {};

TEST_P(put_back_on_crash, which_still_ends_the_program_by_its_signal) {
  const crash& c = GetParam();
  pty_child child(rows, columns, [&c](child_link& link) {
    const rlimit no_core_file{0, 0};
    setrlimit(RLIMIT_CORE, &no_core_file);
    // A sanitizer claims these signals before main, and the library leaves a handler it finds
    // alone: start as a program without one does.
    signal(c.signal, SIG_DFL);
    pddj_zj(2, 12, "button");  // a hover button switches mouse tracking on
    std::cout.flush();         // as a program does once a frame
    link.ready();
    link.wait_go();
    c.cause();
  });
  child.wait_ready();
  const left_behind changed = look(child);
  ASSERT_TRUE(changed.tracking);
  if (c.cause) {
    child.go();
  } else {
    child.type(c.typed);
  }
  EXPECT_EQ(child.wait_exit(), 128 + c.signal);
  expect_as_found(look(child));
}

INSTANTIATE_TEST_SUITE_P(crashes, put_back_on_crash,
                         ::testing::Values(crash{"sigsegv", SIGSEGV, [] { raise(SIGSEGV); }, ""},
                                           crash{"stack_overflow", SIGSEGV,
                                                 [] { overflow_the_stack(1); }, ""},
                                           crash{"abort", SIGABRT, [] { std::abort(); }, ""},
                                           crash{"sigbus", SIGBUS, [] { raise(SIGBUS); }, ""},
                                           crash{"sigill", SIGILL, [] { raise(SIGILL); }, ""},
                                           crash{"sigfpe", SIGFPE, [] { raise(SIGFPE); }, ""},
                                           crash{"ctrl_backslash", SIGQUIT, nullptr, "\x1c"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(terminal_put_back, while_stopped_and_set_up_again_when_continued) {
  pty_child child(rows, columns, [](child_link& link) {
    change_the_terminal();
    link.ready();
    link.wait_go();
    std::cout << "after" << std::flush;
    link.ready();
    link.wait_go();
  });
  child.wait_ready();
  child.type("\x1a");  // Ctrl-Z
  child.wait_stop();
  expect_as_found(look(child));

  child.signal_foreground(SIGCONT);
  child.go();
  child.wait_ready();
  screen shown(rows, columns);
  shown.feed(child.output());
  EXPECT_TRUE(shown.mouse_tracking());
  EXPECT_FALSE(shown.cursor_visible());
  EXPECT_EQ(shown.at(1, 5).foreground, 9) << "the colour in force before the stop";
  EXPECT_EQ(child.input_mode().c_lflag & line_modes, tcflag_t{ISIG});

  child.go();
  ASSERT_EQ(child.wait_exit(), 0);
  expect_as_found(look(child));
}

// Colours alone are put back too, however the program ends.
TEST_F(terminal_put_back, after_a_colour_alone) {
  for (int signal : {0, SIGTERM}) {
    SCOPED_TRACE(signal);
    pty_child child(rows, columns, [](child_link& link) {
      de(12);
      std::cout << "red" << std::flush;
      link.ready();
      link.wait_go();
    });
    child.wait_ready();
    signal == 0 ? child.go() : child.signal_foreground(signal);
    EXPECT_EQ(child.wait_exit(), signal == 0 ? 0 : 128 + signal);
    expect_as_found(look(child));
  }
}

// A program that never changed the terminal leaves no trace in it.
TEST(terminal_untouched, by_a_program_that_only_writes_text) {
  pty_child child(rows, columns, [](child_link&) { std::cout << "text" << std::flush; });
  ASSERT_EQ(child.wait_exit(), 0);
  EXPECT_EQ(child.output(), "text");
}

}  // namespace
}  // namespace gongjv::testing

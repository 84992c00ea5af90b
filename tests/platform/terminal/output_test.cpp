// What the library's output looks like on a terminal emulator.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <gongjv>
#include <iostream>
#include <string>

#include "screen.h"
#include "support/pty_child.h"

namespace gongjv::testing {
namespace {

constexpr int rows = 24, columns = 80;

TEST(terminal_output, de_shows_each_windows_attribute_as_its_colours) {
  struct colours {
    int attribute, foreground, background;  // palette indexes
    bool bold = false;
  };
  constexpr int normal = default_colour;
  // Windows blue 1 and red 4 trade places in the palette; intensity 8 picks the bright half.
  // The console's normal colours are the terminal's own: background 0, text 7, and text 15 in
  // bold, so that they read on light and dark themes alike.
  const colours table[] = {
      {0x07, normal, normal},
      {0x0F, normal, normal, true},
      {0x0C, 9, normal},
      {0x09, 12, normal},
      {0x0E, 11, normal},
      {0x0A, 10, normal},
      {0x01, 4, normal},
      {0x04, 1, normal},
      {0x08, 8, normal},
      {0x00, 0, normal},
      {0x1E, 11, 4},
      {0xF0, 0, 15},
      {0x2A, 10, 2},
      {0x5D, 13, 5},
      {0x3B, 14, 6},
      {0xC0, 0, 9},
      {0x9F, normal, 12, true},
      {0x70, 0, 7},
  };
  pty_child child(rows, columns, [&](child_link&) {
    for (const auto& entry : table) {
      de(entry.attribute);
      std::cout << 'x' << std::flush;
    }
  });
  ASSERT_EQ(child.wait_exit(), 0);
  screen shown(rows, columns);
  shown.feed(child.output());
  for (int i = 0; i < std::ssize(table); ++i) {
    SCOPED_TRACE(table[i].attribute);
    EXPECT_EQ(shown.at(1, i + 1),
              (cell_look{"x", table[i].foreground, table[i].background, table[i].bold}));
  }
}

TEST(terminal_output, ydgb_places_the_cursor_on_the_screen_and_nowhere_else) {
  pty_child child(rows, columns, [](child_link&) {
    bool placed = ydgb(3, 10);
    std::cout << 'a' << std::flush;
    placed = placed && ydgb(1, 1);
    std::cout << 'b' << std::flush;
    placed = placed && ydgb(rows, columns - 1);
    std::cout << 'c' << std::flush;
    // Outside the screen the cursor stays where the last text left it.
    const std::pair<long long, long long> outside[] = {{0, 5},           {5, 0},   {rows + 1, 5},
                                                       {5, columns + 1}, {-1, -1}, {70000, 3}};
    bool refused = true;
    for (auto [row, column] : outside) refused = refused && !ydgb(row, column);
    std::cout << 'd' << std::flush;
    std::exit(placed && refused ? 0 : 1);
  });
  ASSERT_EQ(child.wait_exit(), 0);
  screen shown(rows, columns);
  shown.feed(child.output());
  EXPECT_EQ(shown.at(3, 10).text, "a");
  EXPECT_EQ(shown.at(1, 1).text, "b");
  EXPECT_EQ(shown.at(rows, columns - 1).text, "c");
  EXPECT_EQ(shown.at(rows, columns).text, "d");
  EXPECT_NE(child.output().find("cd"), std::string::npos) << "a refused move wrote something";
}

TEST(terminal_output, window_size_is_the_terminals_rows_and_columns) {
  for (const auto& size : {std::pair{24, 80}, {40, 132}}) {
    // Named copies: clang 14 cannot capture a structured binding in a lambda.
    const int height = size.first;
    const int width = size.second;
    pty_child child(height, width, [&](child_link&) {
      std::exit(GetActiveWindowSize() == pair_result{height, width} ? 0 : 1);
    });
    EXPECT_EQ(child.wait_exit(), 0) << height << " x " << width;
  }
}

TEST(terminal_output, ycgb_hides_the_cursor_until_the_program_ends) {
  pty_child child(rows, columns, [](child_link& link) {
    ycgb();
    std::cout.flush();
    link.ready();
    link.wait_go();
  });
  child.wait_ready();
  screen shown(rows, columns);
  shown.feed(child.output());
  EXPECT_FALSE(shown.cursor_visible());
  child.go();
  ASSERT_EQ(child.wait_exit(), 0);
  screen after(rows, columns);
  after.feed(child.output());
  EXPECT_TRUE(after.cursor_visible());
}

// What the helpers write waits in standard output's buffer with the program's own text, in its
// order, until the program flushes (or waits or ends): polling input sends nothing.
TEST(terminal_output, helpers_and_program_text_reach_the_terminal_together_when_flushed) {
  pty_child child(rows, columns, [](child_link& link) {
    ydgb(2, 3);
    de(12);
    std::printf("b");
    std::cout << 'c';
    axj(key::escape);
    link.ready();
    link.wait_go();
    std::cout.flush();
    link.ready();
    link.wait_go();
  });
  child.wait_ready();
  EXPECT_EQ(child.output(), "");
  child.go();
  child.wait_ready();
  screen shown(rows, columns);
  shown.feed(child.output());
  EXPECT_EQ(shown.at(2, 3), (cell_look{"b", 9, default_colour}));
  EXPECT_EQ(shown.at(2, 4), (cell_look{"c", 9, default_colour}));
  child.go();
  ASSERT_EQ(child.wait_exit(), 0);
}

// Without colours (NO_COLOR), a coloured background, a lit button's, is shown in reverse video,
// and every other colour is left out; bright white stays bold.
TEST(terminal_output, de_without_colours_shows_a_coloured_background_reversed) {
  struct emphasis {
    int attribute;
    bool bold, reverse;
  };
  const emphasis table[] = {
      {0x07, false, false}, {0x0F, true, false}, {0x0C, false, false},
      {0xA0, false, true},  {0x9F, true, true},  {0x00, false, false},
  };
  pty_child child(rows, columns, [&](child_link&) {
    setenv("TERM", "xterm-256color", 1);
    setenv("NO_COLOR", "1", 1);
    for (const auto& entry : table) {
      de(entry.attribute);
      std::cout << 'x' << std::flush;
    }
    if (has_colours()) std::cout << "colours";
  });
  ASSERT_EQ(child.wait_exit(), 0);
  screen shown(rows, columns);
  shown.feed(child.output());
  for (int i = 0; i < std::ssize(table); ++i) {
    SCOPED_TRACE(table[i].attribute);
    EXPECT_EQ(shown.at(1, i + 1),
              (cell_look{"x", default_colour, default_colour, table[i].bold, table[i].reverse}));
  }
  EXPECT_EQ(shown.row_text(1), "xxxxxx") << "has_colours() is false under NO_COLOR";
}

// wenjian's progress line, erased on a light terminal, must not leave a bar of black behind.
TEST(terminal_output, erase_line_clears_in_the_default_colours_and_keeps_the_attribute) {
  pty_child child(rows, columns, [](child_link&) {
    ydgb(3, 1);
    de(15);
    std::cout << "1200 / 3000  40%";
    erase_line();
    std::cout << 'x';
  });
  ASSERT_EQ(child.wait_exit(), 0);
  screen shown(rows, columns);
  shown.feed(child.output());
  EXPECT_EQ(shown.at(3, 1), (cell_look{"x", default_colour, default_colour, true}));
  for (int column = 2; column <= columns; ++column) {
    ASSERT_EQ(shown.at(3, column), (cell_look{})) << column;
  }
}

// A terminal that cannot erase a line (TERM=dumb) has blanks written over it: nothing of the
// longer line before stays after the shorter one written next.
TEST(terminal_output, erase_line_blanks_the_line_where_the_terminal_cannot_erase_one) {
  pty_child child(rows, columns, [](child_link&) {
    setenv("TERM", "dumb", 1);
    std::cout << "above\n1200 / 3000  40%";
    erase_line();
    std::cout << "99%" << std::flush;
  });
  ASSERT_EQ(child.wait_exit(), 0);
  screen shown(rows, columns);
  shown.feed(child.output());
  EXPECT_EQ(shown.row_text(1), "above");
  EXPECT_EQ(shown.row_text(2), "99%");
  EXPECT_EQ(shown.row_text(3), "") << "the blanks stop short of the edge, and do not wrap";
}

// A line end written in a colour would fill the line the screen scrolls in with it (and the
// shell's prompt after the program's last line); the colour comes back with the next text.
TEST(terminal_output, line_ends_leave_no_colour_behind_when_the_screen_scrolls) {
  pty_child child(rows, columns, [](child_link&) {
    dup2(STDOUT_FILENO, STDERR_FILENO);  // the program's messages on its terminal too
    de(attribute::white | attribute::background_blue);
    for (int line = 0; line < rows + 2; ++line) std::cout << "x\n";
    std::cerr << "y\n" << std::flush;
    std::cout << "z";
  });
  ASSERT_EQ(child.wait_exit(), 0);
  screen shown(rows, columns);
  shown.feed(child.output());
  const cell_look written{"x", default_colour, 4, true};  // white: the default foreground, bold
  for (int row = 1; row < rows - 1; ++row) {
    ASSERT_EQ(shown.at(row, 1), written) << row;
    for (int column = 2; column <= columns; ++column) {
      ASSERT_EQ(shown.at(row, column), (cell_look{})) << row << ", " << column;
    }
  }
  EXPECT_EQ(shown.at(rows - 1, 1).text, "y");
  EXPECT_EQ(shown.at(rows, 1), (cell_look{"z", default_colour, 4, true}));
  EXPECT_EQ(shown.at(rows, 2), cell_look{});
}

// A multiplexer (GNU screen names its session in STY, tmux its server in TMUX) may not show the
// alternate screen its entry offers; one that does not answer the question is drawn on in place:
// the guard draws on a screen whose earlier text was scrolled up into the scrollback, and clears
// what it drew at its end, the cursor at the top.
TEST(terminal_output, full_screen_in_a_multiplexer_that_does_not_answer_leaves_nothing_drawn) {
  for (const char* variable : {"STY", "TMUX"}) {
    SCOPED_TRACE(variable);
    pty_child child(rows, columns, [variable](child_link&) {
      setenv("TERM", "screen", 1);
      setenv(variable, "1234.pts-0.host", 1);
      std::cout << "earlier\n" << std::flush;
      {
        const full_screen guard;
        ydgb(5, 5);
        de(12);
        std::cout << "drawn" << std::flush;
      }
      std::cout << "after";
    });
    ASSERT_EQ(child.wait_exit(), 0);
    const std::string& output = child.output();
    const auto last_question = output.rfind("\x1b[6n");
    ASSERT_NE(last_question, std::string::npos) << output;
    EXPECT_EQ(output.find("\x1b[?1049h", last_question), std::string::npos) << output;
    screen shown(rows, columns);
    shown.feed(output);
    EXPECT_EQ(shown.row_text(1), "after");
    for (int row = 2; row <= rows; ++row) EXPECT_EQ(shown.row_text(row), "") << row;
  }
}

// The title is the program's while it runs; the one found comes back when it ends.
TEST(terminal_output, biaoti_sets_a_title_without_control_characters) {
  pty_child child(rows, columns, [](child_link& link) {
    biaoti(50, 25, "文件\x1b]0;\a\x7f\xc2\x9b名");
    biaoti(50, 25, "文件2");
    biaoti(50, 25, "文件\x1b]0;\a\x7f\xc2\x9b名");
    std::cout.flush();
    link.ready();
    link.wait_go();
  });
  child.wait_ready();
  screen shown(rows, columns);
  shown.feed("\x1b]0;shell\a");
  shown.feed(child.output());
  EXPECT_EQ(shown.title(), "文件]0;名");
  child.go();
  ASSERT_EQ(child.wait_exit(), 0);
  screen after(rows, columns);
  after.feed("\x1b]0;shell\a");
  after.feed(child.output());
  EXPECT_EQ(after.title(), "shell");
}

// The size is changed only where the terminal says what it was, and put back at the end; a
// terminal with input typed ahead is not asked, so that the answer is not sought in it.
TEST(terminal_output, biaoti_resizes_a_terminal_that_tells_its_size_and_puts_the_size_back) {
  enum class terminal { answering, silent, typed_ahead };
  for (const terminal kind : {terminal::answering, terminal::silent, terminal::typed_ahead}) {
    SCOPED_TRACE(static_cast<int>(kind));
    pty_child child(rows, columns, [kind](child_link& link) {
      termios mode{};
      tcgetattr(STDIN_FILENO, &mode);
      mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // the typed line is not shown
      tcsetattr(STDIN_FILENO, TCSANOW, &mode);
      link.ready();
      link.wait_go();
      // A terminal passes what is typed on a little later: the line is there before biaoti.
      pollfd typed{STDIN_FILENO, POLLIN, 0};
      if (kind == terminal::typed_ahead && poll(&typed, 1, 5000) != 1) std::exit(2);
      biaoti(50, 25, "a");
      biaoti(60, 30, "b");
      std::string line;
      std::getline(std::cin, line);
      std::exit(line == "3" ? 0 : 1);
    });
    child.wait_ready();
    if (kind == terminal::typed_ahead) child.type("3\n");
    child.go();
    if (kind != terminal::typed_ahead) {
      child.wait_output("\x1b[18t");
      // The terminal's answer (libvterm would not answer); the line once it has been read.
      if (kind == terminal::answering) child.type("\x1b[8;24;80t");
      child.wait_output("\x1b]0;b\a");
      child.type("3\n");
    }
    ASSERT_EQ(child.wait_exit(), 0) << "the line typed is read";
    const std::string& output = child.output();
    const auto question = output.find("\x1b[18t");
    if (kind == terminal::typed_ahead) {
      EXPECT_EQ(question, std::string::npos) << output;
    } else {
      EXPECT_EQ(output.find("\x1b[18t", question + 1), std::string::npos) << "asked once";
    }
    if (kind == terminal::answering) {
      const auto first = output.find("\x1b[8;25;50t", question);
      const auto second = output.find("\x1b[8;30;60t", first);
      ASSERT_NE(second, std::string::npos) << output;
      EXPECT_NE(output.find("\x1b[8;24;80t", second), std::string::npos) << output;
    } else {
      EXPECT_EQ(output.find("\x1b[8;"), std::string::npos) << output;
    }
  }
}

}  // namespace
}  // namespace gongjv::testing

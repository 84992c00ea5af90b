// examples/menu end to end in tmux: hovered, clicked, resized and quit through SGR mouse reports
// typed into its pane, as a terminal sends them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "screen.h"
#include "support/pty_child.h"
#include "tmux_session.h"

namespace gongjv::testing {
namespace {

constexpr int rows = 20, columns = 60;  // the centre column is 10
const std::string menu = GONGJV_BINARY_DIR "/examples/menu";
// What the shell showed before the menu: a line in red.
const std::string before_menu = "printf '\\033[31mbefore\\033[0m\\n'; ";

std::string mouse(int code, int row, int column, char kind = 'M') {
  return "\x1b[<" + std::to_string(code) + ';' + std::to_string(column) + ';' +
         std::to_string(row) + kind;
}
std::string move_to(int row, int column) {
  return mouse(35, row, column);
}
std::string click(int row, int column) {
  return mouse(0, row, column) + mouse(0, row, column, 'm');
}

// The buttons' rows; every label is two wide characters, four cells, from column 8, but "帮助"
// from 10.
constexpr int start_row = 4, settings_row = 6, help_row = 8, quit_row = 10;
constexpr int label_column = 8;

// The pane as a user sees it, colours included, fed to a terminal of its own.
void show_pane(const tmux_session& pane, screen& shown) {
  std::string captured = pane.capture(true);
  if (!captured.empty() && captured.back() == '\n') captured.pop_back();
  std::string lines;
  for (char c : captured) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  shown.feed(lines);
}

class menu_in_tmux : public ::testing::Test {
 protected:
  // The menu, then a line with its exit status, then cat, which keeps the pane and shows how
  // the terminal was left: it echoes what is typed, and prints it again once it reads a line.
  // The shell outlives a Ctrl-C that ends the menu.
  tmux_session pane{
      rows, columns,
      "trap : INT; " + before_menu + quoted(menu) + "; echo \"menu ended $?\"; exec cat"};

  void SetUp() override {
    ASSERT_TRUE(pane.wait_for([&] { return shows("菜单"); })) << pane.capture(false);
  }

  bool shows(const std::string& text) const {
    return pane.capture(false).find(text) != std::string::npos;
  }

  // The pane as a user sees it, colours included.
  cell_look at(int row, int column) const {
    screen shown(rows + 20, columns + 20);  // room for a pane made larger
    show_pane(pane, shown);
    return shown.at(row, column);
  }

  // The shell's screen, with its colours, and nothing of the menu.
  void expect_terminal_as_found() {
    ASSERT_TRUE(pane.wait_for([&] { return shows("menu ended"); }));
    EXPECT_EQ(at(1, 1), (cell_look{"b", 1, default_colour}));
    EXPECT_EQ(at(2, 1), (cell_look{"m", default_colour, default_colour}));
    EXPECT_FALSE(shows("菜单")) << pane.capture(false);
    EXPECT_EQ(pane.format("#{cursor_flag} #{mouse_any_flag}"), "1 0");
    EXPECT_TRUE(pane.line_typed_comes_back("echoed"))
        << "typed text is echoed and read by lines again\n"
        << pane.capture(false);
  }
};

TEST_F(menu_in_tmux, lights_the_hovered_button_reports_a_click_and_quits_on_its_button) {
  EXPECT_EQ(pane.format("#{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}"), "0 1 1");

  pane.type(move_to(start_row, label_column + 1));
  // djde1(4) is 10, bright green: lit, it is the background of black text.
  ASSERT_TRUE(pane.wait_for([&] { return at(start_row, label_column).background == 10; }));
  for (int column : {label_column, label_column + 2}) {
    EXPECT_EQ(at(start_row, column).foreground, 0) << column;
    EXPECT_EQ(at(start_row, column).background, 10) << column;
  }
  for (int column : {label_column - 1, label_column + 4}) {
    EXPECT_NE(at(start_row, column).background, 10) << column;
  }
  // The others are drawn in their colours on the terminal's background; djde1(9) is 12, bright
  // red.
  EXPECT_EQ(at(quit_row, label_column), (cell_look{"退", 9, default_colour}));

  EXPECT_FALSE(shows("needs a terminal that reports the mouse"));
  pane.type(click(settings_row, label_column + 3));
  EXPECT_TRUE(pane.wait_for([&] { return shows("点击了 设置"); })) << pane.capture(false);
  pane.type(click(help_row, 11));
  EXPECT_TRUE(pane.wait_for([&] { return shows("点击了 帮助"); })) << pane.capture(false);

  pane.type(click(quit_row, label_column));
  expect_terminal_as_found();
  EXPECT_TRUE(shows("menu ended 0"));
}

// A terminal whose description has no mouse gets no mouse requests; the menu says what it needs,
// and q still quits.
// The menu on a terminal of type term, whose entry lacks something the menu uses.
struct menu_on_a_lesser_terminal {
  explicit menu_on_a_lesser_terminal(const std::string& term)
      : pane(rows, columns,
             "TERM=" + term + " " + quoted(menu) + "; echo \"menu ended $?\"; exec cat") {}
  bool shows(const std::string& text) {
    return pane.capture(false).find(text) != std::string::npos;
  }
  tmux_session pane;
};

TEST(menu_without_a_mouse, asks_for_no_mouse_reports_says_it_needs_one_and_quits_on_q) {
  menu_on_a_lesser_terminal on("vt100");
  ASSERT_TRUE(on.pane.wait_for([&] { return on.shows("q quits"); })) << on.pane.capture(false);
  EXPECT_TRUE(on.shows("needs a terminal that reports the mouse")) << on.pane.capture(false);
  EXPECT_EQ(on.pane.format("#{mouse_any_flag} #{mouse_sgr_flag}"), "0 0");
  on.pane.type("q");
  EXPECT_TRUE(on.pane.wait_for([&] { return on.shows("menu ended 0"); })) << on.pane.capture(false);
}

// A terminal without an alternate screen has the menu drawn over the shell's screen. Ended by
// q or by Ctrl-C, the menu leaves that screen blank in the terminal's own colours, the shell's
// earlier text in the scrollback, and what follows starts at the top, where the menu began.
struct ending {
  const char* term;
  const char* key;  // as tmux names it
  const char* status;
};

class menu_without_an_alternate_screen : public ::testing::TestWithParam<ending> {};

TEST_P(menu_without_an_alternate_screen, leaves_a_blank_screen_with_the_prompt_at_the_top) {
  const auto [term, key, status] = GetParam();
  tmux_session pane(rows, columns,
                    "trap : INT; " + before_menu + "TERM=" + term + " " + quoted(menu) +
                        "; echo \"menu ended $?\"; exec cat");
  const auto shows = [&](const std::string& text) {
    return pane.capture(false).find(text) != std::string::npos;
  };
  ASSERT_TRUE(pane.wait_for([&] { return shows("q quits"); })) << pane.capture(false);
  pane.run({"send-keys", key});
  ASSERT_TRUE(pane.wait_for([&] { return shows("menu ended"); })) << pane.capture(false);

  screen shown(rows, columns);
  show_pane(pane, shown);
  EXPECT_EQ(shown.row_text(1), std::string("menu ended ") + status) << pane.capture(false);
  for (int row = 2; row <= rows; ++row) {
    EXPECT_EQ(shown.row_text(row), "") << "row " << row << '\n' << pane.capture(false);
  }
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const cell_look cell = shown.at(row, column);
      EXPECT_EQ(cell.background, default_colour) << row << ',' << column;
      EXPECT_EQ(cell.foreground, default_colour) << row << ',' << column;
    }
  }
  EXPECT_EQ(pane.format("#{cursor_flag}"), "1");
  const std::string history = pane.run({"capture-pane", "-p", "-S", "-"});
  EXPECT_NE(history.find("before"), std::string::npos) << history;
}

INSTANTIATE_TEST_SUITE_P(terminals, menu_without_an_alternate_screen,
                         ::testing::Values(ending{"linux", "q", "0"}, ending{"linux", "C-c", "130"},
                                           ending{"vt100", "q", "0"},
                                           ending{"vt100", "C-c", "130"}),
                         [](const auto& info) {
                           return std::string(info.param.term) +
                                  (info.param.key == std::string("q") ? "_q" : "_ctrl_c");
                         });

// NO_COLOR forbids colour, not emphasis: the button under the mouse is shown reversed, the
// others plainly, and the help line says so.
TEST(menu_without_colours, shows_the_hovered_button_reversed) {
  tmux_session pane(rows, columns, "NO_COLOR=1 " + quoted(menu) + "; exec cat");
  const auto at = [&](int row, int column) {
    screen shown(rows, columns);
    show_pane(pane, shown);
    return shown.at(row, column);
  };
  ASSERT_TRUE(pane.wait_for([&] {
    return pane.capture(false).find("mouse: a button under it shows reversed; q quits") !=
           std::string::npos;
  })) << pane.capture(false);
  pane.type(move_to(start_row, label_column + 1));
  ASSERT_TRUE(pane.wait_for([&] { return at(start_row, label_column).reverse; }))
      << pane.capture(true);
  for (int column : {label_column, label_column + 2}) {
    EXPECT_EQ(at(start_row, column).background, default_colour) << column;
    EXPECT_TRUE(at(start_row, column).reverse) << column;
  }
  EXPECT_FALSE(at(start_row, label_column + 4).reverse);
  EXPECT_EQ(at(quit_row, label_column), (cell_look{"退", default_colour, default_colour}));
}

// The help line gives way to a shorter one where it does not fit; the hint that q quits stays.
TEST(menu_in_a_narrow_window, keeps_the_hint_that_q_quits) {
  struct narrow_case {
    int columns;
    const char* help;
  };
  for (const narrow_case& window :
       {narrow_case{60, "mouse: light a button, click to choose; q quits"},
        narrow_case{40, "click a button; q quits"}, narrow_case{20, "q quits"}}) {
    SCOPED_TRACE(window.columns);
    tmux_session pane(rows, window.columns, quoted(menu) + "; exec cat");
    const auto help_line = [&] {
      screen shown(rows, window.columns);
      show_pane(pane, shown);
      return shown.row_text(14);
    };
    EXPECT_TRUE(pane.wait_for([&] { return help_line() == window.help; })) << pane.capture(false);
  }
}

// A terminal never given a size cannot show the menu: it says why on the shell's screen, after
// leaving its own.
TEST(menu_on_a_terminal_without_a_size, says_why_on_the_shells_screen) {
  pty_child child(0, 0, [](child_link&) {
    setenv("TERM", "xterm-256color", 1);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    execl(menu.c_str(), menu.c_str(), nullptr);
    std::_Exit(127);
  });
  ASSERT_EQ(child.wait_exit(), 1);
  ASSERT_NE(child.output().find("\x1b[?1049l"), std::string::npos) << "the menu took a screen";
  screen shown(rows, columns);
  shown.feed(child.output());
  EXPECT_EQ(shown.row_text(1).substr(0, 34), "menu: the terminal has no size (0 ")
      << child.output();
}

// Where the cursor cannot be placed, the menu says so and ends, rather than write its labels
// one after another every frame.
TEST(menu_without_cursor_placement, says_so_and_ends) {
  menu_on_a_lesser_terminal on("dumb");
  ASSERT_TRUE(on.pane.wait_for([&] { return on.shows("menu ended 1"); })) << on.pane.capture(false);
  EXPECT_TRUE(on.shows("menu: needs a terminal that can place the cursor"));
  EXPECT_FALSE(on.shows("退出")) << on.pane.capture(false);
}

TEST_F(menu_in_tmux, ignores_a_click_beside_the_buttons) {
  pane.type(click(settings_row, 2) + click(help_row, 9));
  pane.type(move_to(start_row, label_column));
  ASSERT_TRUE(pane.wait_for([&] { return at(start_row, label_column).background == 10; }));
  EXPECT_FALSE(shows("点击了"));
}

// "帮助" takes columns 10 to 13, after "more: [" from column 3; djde1(8) is 14, bright yellow,
// index 11 on the terminal.
TEST_F(menu_in_tmux, a_chinese_label_sits_flush_and_lights_up_to_its_last_cell) {
  EXPECT_TRUE(shows("-- [设置] --")) << pane.capture(false);
  EXPECT_TRUE(shows("more: [帮助]")) << pane.capture(false);
  for (const auto& [column, lit] : {std::pair{10, true}, {9, false}, {13, true}, {14, false}}) {
    pane.type(move_to(help_row, column));
    EXPECT_TRUE(pane.wait_for([&, lit = lit] {
      return (at(help_row, 10).background == 11) == lit;
    })) << "mouse on column "
        << column << '\n'
        << pane.capture(true);
  }
}

TEST_F(menu_in_tmux, quits_on_q) {
  pane.type("q");
  expect_terminal_as_found();
  EXPECT_TRUE(shows("menu ended 0"));
}

TEST_F(menu_in_tmux, puts_the_terminal_back_on_ctrl_c) {
  pane.run({"send-keys", "C-c"});
  expect_terminal_as_found();
  EXPECT_TRUE(shows("menu ended 130"));
}

// The pane's lines without their blanks: what is written, wherever in the line it stands.
std::vector<std::string> written_lines(const std::string& captured) {
  std::vector<std::string> lines;
  std::istringstream in(captured);
  for (std::string line; std::getline(in, line);) {
    std::erase(line, ' ');
    lines.push_back(line);
  }
  return lines;
}

// After a resize the menu looks as one started at the new size: every item at the new centre,
// none left where the old centre put it.
TEST_F(menu_in_tmux, after_a_resize_looks_as_if_started_at_the_new_size) {
  constexpr int larger_rows = rows + 10, larger_columns = columns + 10;  // the centre column 15
  pane.type(click(settings_row, label_column + 3));
  ASSERT_TRUE(pane.wait_for([&] { return shows("点击了 设置"); }));
  pane.run(
      {"resize-window", "-x", std::to_string(larger_columns), "-y", std::to_string(larger_rows)});

  tmux_session fresh(larger_rows, larger_columns, quoted(menu) + "; exec cat");
  ASSERT_TRUE(
      fresh.wait_for([&] { return fresh.capture(false).find("菜单") != std::string::npos; }));
  fresh.type(click(settings_row, label_column + 3 + 5));
  ASSERT_TRUE(fresh.wait_for(
      [&] { return fresh.capture(false).find("点击了 设置") != std::string::npos; }));
  EXPECT_TRUE(pane.wait_for([&] { return pane.capture(false) == fresh.capture(false); }))
      << "resized:\n"
      << pane.capture(false) << "started at that size:\n"
      << fresh.capture(false);
}

// In a small window only what fits is drawn; nothing lands after earlier text where a cursor
// move was refused.
TEST(menu_in_a_small_window, draws_only_the_items_that_fit) {
  tmux_session small(9, 30, quoted(menu) + "; exec cat");  // the centre column 4
  ASSERT_TRUE(
      small.wait_for([&] { return small.capture(false).find("more") != std::string::npos; }));
  const std::vector<std::string> expected = {"", "菜单", "", "开始", "", "", "", "more:[帮助]", ""};
  EXPECT_TRUE(small.wait_for([&] { return written_lines(small.capture(false)) == expected; }))
      << small.capture(false);
}

// A program can read lines after hover buttons once it ends the console use: typed text is
// echoed, and the mouse sends no more reports into the line.
TEST(line_after_hover_buttons, is_echoed_and_holds_no_mouse_report) {
  tmux_session pane(rows, columns,
                    quoted(GONGJV_BINARY_DIR "/tests/line_after_buttons") + "; exec cat");
  ASSERT_TRUE(pane.wait_for([&] { return pane.capture(false).find("done") != std::string::npos; }));
  EXPECT_EQ(pane.format("#{mouse_any_flag}"), "1");
  pane.type(move_to(2, 9) + click(2, 9));
  ASSERT_TRUE(
      pane.wait_for([&] { return pane.capture(false).find("line?") != std::string::npos; }));
  EXPECT_EQ(pane.format("#{cursor_flag} #{mouse_any_flag}"), "1 0");
  pane.type("typed");
  EXPECT_TRUE(pane.wait_for([&] {
    return pane.capture(false).find("line? typed") != std::string::npos;
  })) << "echoed as typed\n"
      << pane.capture(false);
  pane.run({"send-keys", "Enter"});
  EXPECT_TRUE(pane.wait_for([&] {
    return pane.capture(false).find("read [typed]") != std::string::npos;
  })) << pane.capture(false);
}

}  // namespace
}  // namespace gongjv::testing

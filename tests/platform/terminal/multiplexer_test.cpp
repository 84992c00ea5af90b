// examples/menu inside terminal multiplexers whose alternate screen may be switched off: a real
// GNU screen with its altscreen setting on and off (in a tmux pane, which stands for the
// terminal emulator around it and shows what screen draws), and tmux itself with its
// alternate-screen option off. Neither tells which it is; the menu asks, and ended by q or by
// Ctrl-C it leaves the shell's screen as it was where the alternate screen is shown, and a blank
// screen with the prompt at the top where it is not.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "screen.h"
#include "support/temp_folder.h"
#include "tmux_session.h"

namespace gongjv::testing {
namespace {

constexpr int rows = 20, columns = 60;
const std::string menu = GONGJV_BINARY_DIR "/examples/menu";

enum class multiplexer { gnu_screen, tmux };

struct multiplexer_case {
  const char* name;
  multiplexer kind;
  bool alternate_screen;  // GNU screen's altscreen, tmux's alternate-screen
  const char* key;        // as tmux names it
  const char* status;
  friend void PrintTo(const multiplexer_case& c, std::ostream* out) { *out << c.name; }
};

const multiplexer_case cases[] = {
    {"screen_altscreen_on_q", multiplexer::gnu_screen, true, "q", "0"},
    {"screen_altscreen_on_ctrl_c", multiplexer::gnu_screen, true, "C-c", "130"},
    {"screen_altscreen_off_q", multiplexer::gnu_screen, false, "q", "0"},
    {"screen_altscreen_off_ctrl_c", multiplexer::gnu_screen, false, "C-c", "130"},
    {"tmux_alternate_screen_off_q", multiplexer::tmux, false, "q", "0"},
    {"tmux_alternate_screen_off_ctrl_c", multiplexer::tmux, false, "C-c", "130"},
};

// The shell's lines before the menu, the first in red; then the menu, a line with its exit
// status, and cat, which keeps the window and shows how the terminal was left: it echoes what is
// typed, and prints it again once it reads a line. The shell outlives a Ctrl-C that ends the menu.
const std::string shell = "trap : INT; printf '\\033[31mbefore\\033[0m\\nsecond\\n'; " +
                          quoted(menu) + "; echo \"menu ended $?\"; exec cat";

// The command of the tmux pane: screen with a configuration and a folder of sockets of its own,
// outside the tmux that hosts it, ending with the pane rather than staying on detached; or the
// shell in tmux with the option set before it starts.
std::string pane_command(const multiplexer_case& terminal, const temp_folder& folder) {
  if (terminal.kind == multiplexer::tmux) {
    return std::string("tmux set-option -w alternate-screen ") +
           (terminal.alternate_screen ? "on" : "off") + "; " + shell;
  }
  const std::string configuration = folder.at() + "/screenrc";
  std::ofstream(configuration) << "startup_message off\nautodetach off\naltscreen "
                               << (terminal.alternate_screen ? "on" : "off") << '\n';
  return "unset TMUX STY; SCREENDIR=" + quoted(folder.at() + "/sockets") + " screen -c " +
         quoted(configuration) + " sh -c " + quoted(shell);
}

class menu_in_a_multiplexer : public ::testing::TestWithParam<multiplexer_case> {};

TEST_P(menu_in_a_multiplexer, leaves_the_shells_screen_clean_both_ways) {
  const multiplexer_case& terminal = GetParam();
  temp_folder folder;
  tmux_session pane(rows, columns, pane_command(terminal, folder));
  const auto shows = [&](const std::string& text) {
    return pane.capture(false).find(text) != std::string::npos;
  };
  ASSERT_TRUE(pane.wait_for([&] { return shows("q quits"); })) << pane.capture(false);
  pane.run({"send-keys", terminal.key});
  ASSERT_TRUE(pane.wait_for([&] { return shows("menu ended"); })) << pane.capture(false);

  screen shown(rows, columns);
  std::string captured = pane.capture(true);
  if (!captured.empty() && captured.back() == '\n') captured.pop_back();
  std::string lines;
  for (char c : captured) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  shown.feed(lines);
  const std::string ended = std::string("menu ended ") + terminal.status;
  // The shell's screen whole, its colours included, and the status below it; or, drawn on the
  // one screen, that screen blank but for the status at its top.
  const std::vector<std::string> expected =
      terminal.alternate_screen ? std::vector<std::string>{"before", "second", ended}
                                : std::vector<std::string>{ended};
  for (int row = 1; row <= rows; ++row) {
    const std::size_t line = static_cast<std::size_t>(row - 1);
    EXPECT_EQ(shown.row_text(row), line < expected.size() ? expected[line] : "")
        << "row " << row << '\n'
        << pane.capture(false);
    for (int column = 1; column <= columns; ++column) {
      const bool red = terminal.alternate_screen && row == 1 && column <= 6;
      EXPECT_EQ(shown.at(row, column).foreground, red ? 1 : default_colour) << row << ',' << column;
      EXPECT_EQ(shown.at(row, column).background, default_colour) << row << ',' << column;
    }
  }
  EXPECT_EQ(pane.format("#{cursor_flag}"), "1");

  EXPECT_TRUE(pane.line_typed_comes_back("echoed"))
      << "typed text is echoed and read by lines again\n"
      << pane.capture(false);
}

INSTANTIATE_TEST_SUITE_P(each_setting, menu_in_a_multiplexer, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gongjv::testing

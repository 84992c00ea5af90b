// wenjian's dialogue on a light theme, in tmux: the terminal's own background stays wherever
// the dialogue wrote, and the shell's prompt after it has no colour of the dialogue's.
#include <gtest/gtest.h>

#include <string>

#include "screen.h"
#include "support/temp_folder.h"
#include "tmux_session.h"

namespace gongjv::testing {
namespace {

constexpr int rows = 5, columns = 40;  // fewer rows than the dialogue has lines: it scrolls

TEST(dialogue_in_tmux, leaves_no_background_colour_on_any_cell_nor_the_prompt_line) {
  temp_folder tree;
  tmux_session pane(rows, columns,
                    "cd " + quoted(tree.at()) + " && printf '1 2 ./\\n' | " +
                        quoted(GONGJV_BINARY_DIR "/app/wenjian") + "; printf 'prompt$ '; exec cat");
  ASSERT_TRUE(pane.wait_for([&] {
    return pane.capture(false).find("prompt$") != std::string::npos;
  })) << pane.capture(false);
  std::string captured = pane.capture(true);
  std::string lines;
  for (char c : captured) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  screen shown(rows + 1, columns);
  shown.feed(lines);
  int prompt_row = 0;
  for (int row = 1; row <= rows; ++row) {
    if (shown.row_text(row).find("prompt$") != std::string::npos) prompt_row = row;
    for (int column = 1; column <= columns; ++column) {
      ASSERT_EQ(shown.at(row, column).background, default_colour)
          << "row " << row << ", column " << column << "\n"
          << captured;
    }
  }
  ASSERT_NE(prompt_row, 0) << captured;
  EXPECT_EQ(shown.at(prompt_row, 1), (cell_look{"p", default_colour, default_colour, false}));
  EXPECT_NE(pane.capture(false).find("生成成功\nprompt$"), std::string::npos) << captured;
}

}  // namespace
}  // namespace gongjv::testing

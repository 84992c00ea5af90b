// wenjian under LANG=C, where the locale names no character set: the terminal is asked whether it
// decodes UTF-8 before the first text, and an 8-bit one (xterm started under LANG=C) is never
// sent a byte in 0x80-0x9F, which it would take for a C1 control and answer. The terminal here
// is libvterm in either mode, answering the cursor position requests as it would on a screen,
// or a terminal that never answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "screen.h"
#include "support/pty_child.h"
#include "support/temp_folder.h"

namespace gongjv::testing {
namespace {

namespace fs = std::filesystem;

constexpr int rows = 24, columns = 80;
constexpr std::string_view probe = "\x1b[6n\xc3\xa9\x1b[6n";

enum class answering { eight_bit, utf8, never };

struct terminal_case {
  const char* name;
  answering answers;
  std::string typed_name;       // a folder name as typed there, é in the terminal's encoding
  std::string layers_question;  // the first line as the screen shows it
  std::string done;
  friend void PrintTo(const terminal_case& c, std::ostream* out) { *out << c.name; }
};

const terminal_case cases[] = {
    {"eight_bit", answering::eight_bit, "caf\xe9", std::string(11, '?'), "????"},
    {"utf8", answering::utf8, "caf\xc3\xa9", "请输入你想要堆叠的层数", "生成成功"},
    // Taken as UTF-8, as the terminals of ssh sessions and containers without a locale are.
    {"never", answering::never, "caf\xc3\xa9", "请输入你想要堆叠的层数", "生成成功"},
};

class c_locale : public ::testing::TestWithParam<terminal_case> {};

TEST_P(c_locale, asks_the_terminal_and_speaks_what_it_decodes) {
  const terminal_case& terminal = GetParam();
  temp_folder tree;
  pty_child child(rows, columns, [&](child_link&) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANGUAGE", "LOCPATH"}) unsetenv(name);
    setenv("LANG", "C", 1);
    if (chdir(tree.at().c_str()) != 0) std::_Exit(126);
    const char* program = GONGJV_BINARY_DIR "/app/wenjian";
    execl(program, program, nullptr);
    std::_Exit(127);
  });
  screen shown(rows, columns, terminal.answers != answering::eight_bit);
  child.wait_output(probe);
  const auto asked = std::chrono::steady_clock::now();
  // The three answers on one line, typed before the terminal's answers come: they are the
  // program's, and the terminal's answers are no part of them.
  child.type("2 3 " + terminal.typed_name + "/\n");
  shown.feed(child.terminal_output());
  const std::size_t fed = child.terminal_output().size();
  if (terminal.answers != answering::never) child.type(shown.replies());
  child.wait_output(">>");
  // A terminal that never answers costs the probe's patience (200 ms), no more.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
  ASSERT_EQ(child.wait_exit(), 0) << child.output();

  shown.feed(std::string_view(child.terminal_output()).substr(fed));
  // The probe is erased where it stood: the question starts in the first cell.
  EXPECT_EQ(shown.row_text(1), terminal.layers_question);
  bool done_shown = false;
  for (int row = 2; row <= rows; ++row)
    done_shown = done_shown || shown.row_text(row) == terminal.done;
  EXPECT_TRUE(done_shown) << child.output();
  if (terminal.answers == answering::eight_bit) {
    const std::string& sent = child.output();
    EXPECT_TRUE(
        std::none_of(sent.begin(), sent.end(), [](char c) { return c >= '\x80' && c <= '\x9f'; }))
        << "a C1 control reached the terminal: " << sent;
  }
  const fs::path location = fs::path(tree.at()) / terminal.typed_name;
  EXPECT_TRUE(fs::is_directory(location / "w3" / "w3"));
  EXPECT_FALSE(fs::exists(location / "w4"));
  EXPECT_FALSE(fs::exists(location / "w1" / "w1" / "w1"));
}

// The menu's bracketed labels on an 8-bit terminal, where each Chinese label is drawn as "??":
// the closing bracket stands right after the two cells drawn, not after the four the label's
// characters would take.
TEST(c_locale_menu, brackets_each_label_as_drawn_on_an_eight_bit_terminal) {
  pty_child child(rows, columns, [](child_link&) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANGUAGE", "LOCPATH"}) unsetenv(name);
    setenv("LANG", "C", 1);
    const char* program = GONGJV_BINARY_DIR "/examples/menu";
    execl(program, program, nullptr);
    std::_Exit(127);
  });
  screen shown(rows, columns, false);
  child.wait_output(probe);
  shown.feed(child.terminal_output());
  const std::size_t fed = child.terminal_output().size();
  child.type(shown.replies());
  child.wait_output("q quits");
  child.wait_output("] --");
  shown.feed(std::string_view(child.terminal_output()).substr(fed));
  child.type("q");
  EXPECT_EQ(child.wait_exit(), 0);
  bool bracketed = false;
  for (int row = 1; row <= rows; ++row) {
    const std::string text = shown.row_text(row);
    if (text.find("-- [") == std::string::npos) continue;
    bracketed = true;
    EXPECT_NE(text.find("-- [??] --"), std::string::npos) << text;
  }
  EXPECT_TRUE(bracketed);
}

INSTANTIATE_TEST_SUITE_P(each_terminal, c_locale, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gongjv::testing

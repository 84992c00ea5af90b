// wenjian on a pseudo-terminal: the console set-up it writes first, only what the terminal's
// description offers, and nothing of the progress line left between the working line and the
// last line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/temp_folder.h"

namespace {

using ::testing::StartsWith;

struct terminal_run {
  int status;
  std::string bytes;  // everything the program wrote to its terminal
};

// Runs wenjian in folder on a terminal made by script(1), with answers from a file; environment
// is what env(1) is given before the program ("TERM=vt100", "-u TERM").
terminal_run run_on_terminal(const std::string& answers, const std::string& folder,
                             const std::string& environment = "TERM=xterm-256color") {
  gongjv::testing::temp_folder files;
  files.write_file(files.at("answers"), answers);
  const std::string command = "script -qec \"cd '" + folder + "' && env " + environment +
                              " " GONGJV_EMULATOR " '" GONGJV_BINARY_DIR "/app/wenjian' < '" +
                              files.at("answers") + "'\" /dev/null > '" + files.at("terminal") +
                              "' < /dev/null";
  const int status = std::system(command.c_str());
  return {status, files.read_file(files.at("terminal"))};
}

// The control sequences in what a program wrote: CSI and OSC sequences, character set
// designations, and control characters other than the line end's.
std::set<std::string> control_sequences(const std::string& bytes) {
  static const std::regex sequence(
      "\x1b\\[[0-?]*[ "
      "-/]*[@-~]|\x1b\\][^\x07]*\x07|\x1b[()][0-9A-Za-z]|\x1b.|[\x01-\x09\x0b\x0c\x0e-\x1f\x7f]");
  std::set<std::string> found;
  for (auto match = std::sregex_iterator(bytes.begin(), bytes.end(), sequence);
       match != std::sregex_iterator(); ++match) {
    found.insert(match->str());
  }
  return found;
}

// Standard input is a file: the terminal cannot be asked for its size, so it is not changed.
TEST(wenjian_on_terminal_test, titles_and_colours_the_terminal_before_asking) {
  gongjv::testing::temp_folder tree;
  const auto run = run_on_terminal("1 2 ./\n", tree.at());
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.bytes, StartsWith("\x1b[22;0t\x1b]0;文件\a\x1b(B\x1b[m\x1b[39;49m"
                                    "\x1b[1m请输入你想要堆叠的层数\x1b(B\x1b[m\r\n"));
}

// The terminal turns each line end into CR LF. The colours are reset before each line end, the
// last one's included, so that the shell's prompt after it has none; what the terminal back end
// writes when the program ends (attributes and modes put back) changes nothing on the screen.
TEST(wenjian_on_terminal_test, ends_with_the_last_line_alone) {
  gongjv::testing::temp_folder tree;
  const auto run = run_on_terminal("2 3 ./\n", tree.at());
  EXPECT_EQ(run.status, 0);
  const std::string sequences = "(\x1b\\[[0-9;?]*[a-zA-Z]|\x1b\\(B)*";
  const std::regex ending("[^]*\r\n" + sequences + ">>生成中...\x1b\\(B\x1b\\[m\r\n" + sequences +
                          "生成成功\x1b\\(B\x1b\\[m\r\n" + sequences);
  EXPECT_TRUE(std::regex_match(run.bytes, ending)) << run.bytes;
}

// A terminal as TERM names it, and the control sequences its terminfo entry offers for what the
// dialogue does (a title, bright white text), each exactly as the entry spells it.
struct terminal_kind {
  const char* name;  // nullptr: TERM unset
  std::set<std::string> offered;
  std::set<std::string> colours;  // those of the offered that colour text
  friend void PrintTo(const terminal_kind& kind, std::ostream* out) {
    *out << (kind.name ? kind.name : "unset");
  }
};

const terminal_kind terminals[] = {
    // sgr0 is ESC ( B ESC [ m; a title (XT) on a title stack (its smcup pushes one).
    {"xterm-256color",
     {"\x1b[22;0t", "\x1b]0;文件\a", "\x1b[23;0t", "\x1b(B", "\x1b[m", "\x1b[1m", "\x1b[39;49m"},
     {"\x1b[39;49m"}},
    // No colours, no title; sgr0 is ESC [ m SI.
    {"vt100", {"\x1b[m", "\x0f", "\x1b[1m"}, {}},
    {"dumb", {}, {}},
    {nullptr, {}, {}},
    // Eight colours, and no title: the entry for GNU screen and tmux.
    {"screen", {"\x1b[m", "\x0f", "\x1b[1m", "\x1b[39;49m"}, {"\x1b[39;49m"}},
};

// A table of terminals and settings: another setting is one more column of the tuple.
class dialogue_on : public ::testing::TestWithParam<std::tuple<terminal_kind, bool>> {};

TEST_P(dialogue_on, sends_only_what_the_terminal_offers_and_builds_the_tree) {
  const auto& [terminal, no_colour] = GetParam();
  // env takes the variables to remove before those to set.
  std::string removed = no_colour ? "" : " -u NO_COLOR";
  std::string set = no_colour ? " NO_COLOR=1" : "";
  if (terminal.name) {
    set += std::string(" TERM=") + terminal.name;
  } else {
    removed += " -u TERM";
  }
  gongjv::testing::temp_folder tree;
  const auto run = run_on_terminal("1 2 ./\n", tree.at(), removed + set);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::is_directory(tree.at("w1")));
  EXPECT_TRUE(std::filesystem::is_directory(tree.at("w2")));
  EXPECT_NE(run.bytes.find("请输入你想要堆叠的层数"), std::string::npos);
  EXPECT_NE(run.bytes.find("生成成功"), std::string::npos);
  std::set<std::string> expected = terminal.offered;
  if (no_colour) {
    for (const auto& colour : terminal.colours) expected.erase(colour);
  }
  EXPECT_EQ(control_sequences(run.bytes), expected) << run.bytes;
}

std::string case_name(const ::testing::TestParamInfo<dialogue_on::ParamType>& info) {
  const terminal_kind& terminal = std::get<0>(info.param);
  std::string name = terminal.name ? terminal.name : "unset";
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + (std::get<1>(info.param) ? "_no_colour" : "");
}

INSTANTIATE_TEST_SUITE_P(terminals, dialogue_on,
                         ::testing::Combine(::testing::ValuesIn(terminals), ::testing::Bool()),
                         case_name);

}  // namespace

// wenjian on a pseudo-terminal: the console set-up it writes first, and nothing of the progress
// line left between the working line and the last line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "support/temp_folder.h"

namespace {

using ::testing::StartsWith;

struct terminal_run {
  int status;
  std::string bytes;  // everything the program wrote to its terminal
};

// Runs wenjian in folder on a terminal made by script(1), with answers from a file.
terminal_run run_on_terminal(const std::string& answers, const std::string& folder) {
  gongjv::testing::temp_folder files;
  files.write_file(files.at("answers"), answers);
  const std::string command = "script -qec \"cd '" + folder +
                              "' && " GONGJV_EMULATOR " '" GONGJV_BINARY_DIR "/app/wenjian' < '" +
                              files.at("answers") + "'\" /dev/null > '" + files.at("terminal") +
                              "' < /dev/null";
  const int status = std::system(command.c_str());
  return {status, files.read_file(files.at("terminal"))};
}

TEST(wenjian_on_terminal_test, sizes_titles_and_colours_the_terminal_before_asking) {
  gongjv::testing::temp_folder tree;
  const auto run = run_on_terminal("1 2 ./\n", tree.at());
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(
      run.bytes,
      StartsWith("\x1b[8;25;50t\x1b[22;0t\x1b]0;文件\a\x1b[0;97;40m请输入你想要堆叠的层数\r\n>>"));
}

// The terminal turns each line end into CR LF. What the terminal back end writes when the
// program ends (attributes and modes put back) changes nothing on the screen.
TEST(wenjian_on_terminal_test, ends_with_the_last_line_alone) {
  gongjv::testing::temp_folder tree;
  const auto run = run_on_terminal("2 3 ./\n", tree.at());
  EXPECT_EQ(run.status, 0);
  const std::regex ending("[^]*\r\n>>生成中...\r\n生成成功\r\n(\x1b\\[[0-9;?]*[a-zA-Z])*");
  EXPECT_TRUE(std::regex_match(run.bytes, ending)) << run.bytes;
}

}  // namespace

// wenjian's progress line on a real terminal, read back through the terminal emulation: each
// mkdirat is slowed down by strace, so that a small tree takes over a second and the line is
// drawn, then erased before the program ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "screen.h"
#include "support/pty_child.h"
#include "support/temp_folder.h"

namespace gongjv::testing {
namespace {

constexpr int rows = 10, columns = 60;

// wenjian -j 1 [option] 2 20 location (421 folders, the location among them) under strace,
// which slows each mkdirat by 3 ms: the line falls due at the 257th, past the first half second.
[[noreturn]] void run_slowed_wenjian(const char* term, const std::string& location,
                                     const char* option = nullptr) {
  setenv("TERM", term, 1);
  // LeakSanitizer cannot run under a tracer.
  const char* options = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
  std::vector<const char*> arguments = {"strace",
                                        "-f",
                                        "-qq",
                                        "-o",
                                        "/dev/null",
                                        "-e",
                                        "trace=mkdirat",
                                        "-e",
                                        "inject=mkdirat:delay_exit=3000",
                                        GONGJV_BINARY_DIR "/app/wenjian",
                                        "-j",
                                        "1"};
  if (option) arguments.insert(arguments.end(), {option, "--stats"});
  arguments.insert(arguments.end(), {"2", "20", location.c_str(), nullptr});
  execvp("strace", const_cast<char* const*>(arguments.data()));
  std::_Exit(127);
}

struct progress_case {
  const char* name;
  const char* term;
  bool output_to_file;       // standard output to a file, standard error the terminal
  bool never_sized = false;  // a pty of 0 x 0 cells, as `script` makes one without a terminal
};

class progress_on_a_terminal : public ::testing::TestWithParam<progress_case> {};

TEST_P(progress_on_a_terminal, is_drawn_and_leaves_nothing_behind) {
  const progress_case& terminal = GetParam();
  temp_folder files;
  const std::string output = files.at("output");
  pty_child child(terminal.never_sized ? 0 : rows, terminal.never_sized ? 0 : columns,
                  [&](child_link&) {
                    dup2(STDOUT_FILENO, STDERR_FILENO);
                    if (terminal.output_to_file) {
                      const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                      if (file < 0 || dup2(file, STDOUT_FILENO) < 0) std::_Exit(126);
                    }
                    run_slowed_wenjian(terminal.term, files.at("t") + "/");
                  });
  ASSERT_EQ(child.wait_exit(), 0) << child.terminal_output();
  ASSERT_NE(child.terminal_output().find(" / 421  "), std::string::npos) << "the line was drawn\n"
                                                                         << child.terminal_output();
  screen shown(rows, columns);
  shown.feed(child.terminal_output());
  for (int row = 1; row <= rows; ++row) {
    EXPECT_EQ(shown.row_text(row), "") << row << '\n' << child.terminal_output();
  }
  if (terminal.output_to_file) {
    EXPECT_EQ(temp_folder::read_file(output), "") << "nothing of the line in the file";
  }
}

INSTANTIATE_TEST_SUITE_P(
    terminals, progress_on_a_terminal,
    ::testing::Values(progress_case{"dumb", "dumb", false},
                      progress_case{"xterm", "xterm-256color", false},
                      progress_case{"on_standard_error", "xterm-256color", true},
                      progress_case{"dumb_never_sized", "dumb", false, true},
                      progress_case{"xterm_never_sized", "xterm-256color", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard output taken by --json gets the object alone, never the line, even on a terminal; with
// standard error a file the line is drawn nowhere.
TEST(progress_beside_json, keeps_off_standard_output) {
  temp_folder files;
  const std::string errors = files.at("errors");
  pty_child child(rows, columns, [&](child_link&) {
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0 || dup2(file, STDERR_FILENO) < 0) std::_Exit(126);
    run_slowed_wenjian("xterm-256color", files.at("t") + "/", "--json");
  });
  ASSERT_EQ(child.wait_exit(), 0) << child.terminal_output();
  const std::string shown = child.terminal_output();
  EXPECT_TRUE(shown.starts_with("{\"program\":\"wenjian\"")) << shown;
  EXPECT_TRUE(shown.ends_with("}\r\n")) << shown;
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\n'), shown.size() - 1) << "one line\n" << shown;
  EXPECT_EQ(temp_folder::read_file(errors), "");
}

}  // namespace
}  // namespace gongjv::testing

// A build of a tree with files ended by kill -9 or Ctrl-C in the middle, then run again: the
// tree is complete and every file whole, the file that was cut short included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <gongjv>
#include <string>
#include <thread>

#include "fault_injection/programs.h"

namespace gongjv::testing {
namespace {

using ::testing::StartsWith;

class interrupted_tree : public programs_in_a_folder {
 protected:
  // Every file of the tree holds its content.
  void expect_whole(int folders, int files) {
    for (int folder = 1; folder <= folders; ++folder) {
      for (int file = 1; file <= files; ++file) {
        const std::string name = "w" + std::to_string(folder) + "/f" + std::to_string(file);
        const tree_files shape{0, false, size, size};
        std::string expected(tree_file_size(shape, name), '\0');
        tree_file_content(default_tree_seed, name, 0, expected.data(), expected.size());
        EXPECT_TRUE(read("t/" + name) == expected) << name << ": " << read("t/" + name).size();
      }
    }
  }

  static constexpr unsigned long long size = 1 << 20;  // 16 writes of 64 KiB
};

struct kill_case {
  const char* name;
  const char* kill_at;
  const char* second_run;  // how the --stats line of the run after it starts
};

// Two folders of four files: w1/f1 to f3 take the first 48 writes.
const kill_case kills[] = {
    {"after_a_file_is_made_before_its_first_write", "write:48",
     "made 1 folders and 5 files (5.0 MiB), 1 and 3 already there"},
    {"in_the_middle_of_a_file", "write:53",
     "made 1 folders and 5 files (4.7 MiB), 1 and 3 already there"},
    {"as_the_next_folder_is_made", "mkdirat:1",
     "made 1 folders and 4 files (4.0 MiB), 1 and 4 already there"},
};

class killed_tree : public interrupted_tree, public ::testing::WithParamInterface<kill_case> {};

TEST_P(killed_tree, is_completed_by_the_next_run_with_every_file_whole) {
  const std::vector<std::string> build = {"--files", "4", "--size", "1M", "1", "2", "t/"};
  // A fault that fails nothing loads the library that kills.
  ::setenv("GONGJV_KILL_AT", GetParam().kill_at, 1);
  const auto killed = run(wenjian_program, build, "openat:EIO:0:0");
  ::unsetenv("GONGJV_KILL_AT");
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.standard_error;
  auto again = build;
  again.push_back("--stats");
  const auto second = run(wenjian_program, again);
  EXPECT_EQ(second.status, 0) << second.standard_error;
  EXPECT_THAT(second.standard_output, StartsWith(GetParam().second_run));
  expect_whole(2, 4);
}

INSTANTIATE_TEST_SUITE_P(kills, killed_tree, ::testing::ValuesIn(kills),
                         [](const auto& info) { return std::string(info.param.name); });

// A real signal, wherever it lands in a large file.
TEST_F(interrupted_tree, a_ctrl_c_in_a_large_file_leaves_a_file_the_next_run_completes) {
  const std::vector<std::string> build = {"--files", "1", "--size", "256M", "1", "1", "t/"};
  const pid_t pid = start(wenjian_program, build);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  ::kill(pid, SIGINT);
  ASSERT_EQ(finish(pid).status, 128 + SIGINT) << "the build ended before the signal";
  EXPECT_LT(read("t/w1/f1").size(), 256u << 20);
  const auto second = run(wenjian_program, build);
  EXPECT_EQ(second.status, 0) << second.standard_error;
  const std::string name = "w1/f1";
  const std::string found = read("t/" + name);
  ASSERT_EQ(found.size(), 256u << 20);
  std::string expected(found.size(), '\0');
  tree_file_content(default_tree_seed, name, 0, expected.data(), expected.size());
  EXPECT_TRUE(found == expected);
}

}  // namespace
}  // namespace gongjv::testing

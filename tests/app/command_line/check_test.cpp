// wenjian --check: what it says of a tree copied, broken and checked, in one run or in parts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line/wenjian_runs.h"

namespace gongjv {
namespace {

namespace fs = std::filesystem;
using testing::command_line_test;
using ::testing::HasSubstr;
using testing::on_path;

// The report's lines without a part's prefix, those naming a path alone, sorted.
std::vector<std::string> named_paths(const std::string& report) {
  std::vector<std::string> paths;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("part ")) line.erase(0, line.find(": ") + 2);
    if (line.starts_with("  t/")) paths.push_back(line);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class check_command_test : public command_line_test {
 protected:
  // A 2 x 12 tree with a fault of each kind the folders alone can have, twelve entries too many.
  void make_broken_tree() {
    ASSERT_EQ(wenjian({"2", "12", "t/"}).status, 0);
    fs::remove_all(path("t/w3/w7"));
    fs::remove_all(path("t/w12"));
    write("t/w12", "");
    fs::remove_all(path("t/w5/w5"));
    fs::create_directory_symlink("nowhere", path("t/w5/w5"));
    for (int index = 1; index <= 12; ++index) write("t/w2/w1/note" + std::to_string(index), "");
    fs::remove_all(path("t/w5/w4"));
    fs::create_directory_symlink("../w1", path("t/w5/w4"));
  }
};

TEST_F(check_command_test, names_each_difference_and_fails_until_the_tree_is_exact) {
  ASSERT_EQ(wenjian({"2", "3", "t/"}).status, 0);
  const auto exact = wenjian({"--check", "2", "3", "t/"});
  EXPECT_EQ(exact.standard_output,
            "checked 12 folders, 0 files, 0 bytes: the tree is there exactly\n");
  EXPECT_EQ(exact.standard_error, "");
  EXPECT_EQ(exact.status, 0);
  // The same tree asked of a check with one folder more in each.
  EXPECT_EQ(wenjian({"--check", "2", "4", "t/"}).status, 1);

  fs::remove_all(path("t"));
  make_broken_tree();
  const auto broken = wenjian({"--check", "-j", "4", "2", "12", "t/"});
  EXPECT_EQ(broken.standard_output,
            "1 missing folder:\n"
            "  t/w3/w7/\n"
            "12 entries that are no part of the tree:\n"
            "  t/w2/w1/note1\n"
            "  t/w2/w1/note10\n"
            "  t/w2/w1/note11\n"
            "  t/w2/w1/note12\n"
            "  t/w2/w1/note2\n"
            "  t/w2/w1/note3\n"
            "  t/w2/w1/note4\n"
            "  t/w2/w1/note5\n"
            "  t/w2/w1/note6\n"
            "  t/w2/w1/note7\n"
            "  and 2 more\n"
            "3 entries of the wrong kind:\n"
            "  t/w5/w4/: a symbolic link, not a folder\n"
            "  t/w5/w5/: a symbolic link, not a folder\n"
            "  t/w12/: a file, not a folder\n"
            "checked 140 folders, 0 files, 0 bytes: 16 differences\n");
  EXPECT_EQ(broken.status, 1);
  // Nothing was made, not even the missing folder, and no link was followed.
  EXPECT_FALSE(fs::exists(path("t/w3/w7")));
  EXPECT_EQ(wenjian({"--check", "-j", "1", "2", "12", "t/"}).standard_output,
            broken.standard_output);
}

// The same file options as the build: a file cut short, one with a byte changed, one missing.
TEST_F(check_command_test, names_the_files_that_differ_with_what_they_hold) {
  const std::vector<std::string> tree = {"--files",           "3", "--size", "1K",
                                         "--in-every-folder", "2", "2",      "t/"};
  ASSERT_EQ(wenjian(tree).status, 0);
  std::vector<std::string> check = {"--check"};
  check.insert(check.end(), tree.begin(), tree.end());
  EXPECT_EQ(wenjian(check).standard_output,
            "checked 6 folders, 18 files, 18432 bytes: the tree is there exactly\n");
  fs::resize_file(path("t/w1/f2"), 1000);
  {
    std::fstream file(path("t/w2/w1/f3"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(513);
    file.put('\0');
    file.seekp(514);
    file.put('\1');
  }
  fs::remove(path("t/w2/w2/f1"));
  const auto broken = wenjian(check);
  EXPECT_EQ(broken.standard_output,
            "1 missing file:\n"
            "  t/w2/w2/f1\n"
            "1 file of the wrong size:\n"
            "  t/w1/f2: 1000 bytes, not 1024\n"
            "1 file of the wrong content:\n"
            "  t/w2/w1/f3: differs from byte 513 on\n"
            "checked 6 folders, 17 files, 16384 bytes: 3 differences\n");
  EXPECT_EQ(broken.status, 1);
  // Another seed is another tree, whose every file of the size read differs.
  check.insert(check.begin(), {"--seed", "7"});
  EXPECT_THAT(wenjian(check).standard_output, HasSubstr("16 files of the wrong content:"));
}

TEST_F(check_command_test, wrong_usage_is_status_2) {
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"--check", "--dry-run", "2", "3", "t/"},
                                             {"--check", "2", "3"},
                                             {"--check", "-1", "3", "t/"}}) {
    const auto result = wenjian(arguments);
    EXPECT_EQ(result.status, 2) << arguments[1];
    EXPECT_EQ(result.standard_output, "");
  }
}

// Four runs, each with its part, name every difference once between them, as one run does.
TEST_F(check_command_test, parts_check_the_tree_between_them) {
  make_broken_tree();
  const auto whole = wenjian({"--check", "2", "12", "t/"});
  std::vector<std::string> together;
  for (int part = 1; part <= 4; ++part) {
    const auto result =
        wenjian({"--check", "--part", std::to_string(part) + "/4", "2", "12", "t/"});
    EXPECT_THAT(result.standard_output, HasSubstr("part " + std::to_string(part) + "/4: checked"));
    for (auto& line : named_paths(result.standard_output)) together.push_back(line);
  }
  std::sort(together.begin(), together.end());
  // The first ten of a kind in one run are among those the parts name.
  for (const auto& line : named_paths(whole.standard_output)) {
    EXPECT_TRUE(std::binary_search(together.begin(), together.end(), line)) << line;
  }
  EXPECT_EQ(std::adjacent_find(together.begin(), together.end()), together.end());
}

TEST_F(check_command_test, mpirun_with_four_processes_checks_the_tree) {
  const auto mpirun = on_path("mpirun");
  if (mpirun.empty()) GTEST_SKIP() << "mpirun is not installed (Debian package openmpi-bin)";
  ASSERT_EQ(wenjian({"3", "4", "t/"}).status, 0);
  std::vector<std::string> arguments = {"--oversubscribe", "-n", "4"};
  if (::geteuid() == 0) arguments.push_back("--allow-run-as-root");
  arguments.insert(arguments.end(),
                   {testing::wenjian_program, "--check", "--part", "launcher", "3", "4", "t/"});
  const auto exact = run(mpirun, arguments);
  EXPECT_EQ(exact.status, 0) << exact.standard_output << exact.standard_error;
  fs::remove_all(path("t/w4/w4/w4"));
  const auto broken = run(mpirun, arguments);
  EXPECT_NE(broken.status, 0);
  EXPECT_EQ(named_paths(broken.standard_output), std::vector<std::string>{"  t/w4/w4/w4/"})
      << broken.standard_output;
}

// Under a descriptor limit that leaves few folder handles, the check goes on with the threads
// it can have, finds the same and says so.
TEST_F(check_command_test, a_descriptor_limit_means_fewer_threads_and_the_same_report) {
  make_broken_tree();
  const auto many = wenjian({"--check", "-j", "16", "2", "12", "t/"});
  const auto few = run("/bin/sh", {"-c", "ulimit -n 16 && exec \"$0\" --check -j 16 2 12 t/",
                                   testing::wenjian_program});
  EXPECT_EQ(few.standard_output, many.standard_output);
  EXPECT_THAT(few.standard_error, HasSubstr("threads ran: the descriptor limit leaves"));
  EXPECT_EQ(few.status, 1);
}

}  // namespace
}  // namespace gongjv

// Runs of wenjian --part that together make one tree, as several machines would: the folders
// each process makes, seen by strace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "wenjian_runs.h"

namespace gongjv {
namespace {

using testing::command_line_test;
using ::testing::ElementsAre;
using testing::on_path;
using testing::tree;
using testing::whole_tree;

// The folders that processes asked to make, read from strace's log: each process's successful
// mkdirs, and every mkdir it tried, as paths relative to root with a trailing '/'.
struct mkdirs {
  std::multiset<std::string> made;
  std::multiset<std::string> tried;
};

mkdirs read_strace_log(const std::string& log, std::filesystem::path root) {
  if (!root.has_filename()) root = root.parent_path();
  // mkdir("t/w1/", 0777) = 0, or with -y mkdirat(3</abs/t>, "w1", 0777) = -1 EEXIST (...)
  static const std::regex call(
      R"re(^(?:\d+ +)?mkdir(?:at)?\((?:(?:AT_FDCWD|\d+)(?:<([^>]*)>)?, )?"([^"]*)", [^)]*\) += (-?\d+))re");
  mkdirs calls;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, call)) continue;
    std::filesystem::path folder = match[1].matched ? std::filesystem::path(match[1].str()) : root;
    folder = (folder / match[2].str()).lexically_normal();
    std::string relative = folder.lexically_relative(root).generic_string();
    if (!relative.empty() && relative.back() == '/') relative.pop_back();
    relative += '/';
    calls.tried.insert(relative);
    if (match[3] == "0") calls.made.insert(relative);
  }
  return calls;
}

// M processes of --part K/M: every folder made once and only once, each process making its
// own share of the bottom layer, and no two trying the same folder there.
void expect_parts_make_the_tree_once(const std::vector<mkdirs>& parts, const tree& made_tree,
                                     const tree& expected, int layers) {
  EXPECT_EQ(made_tree, expected);
  std::map<std::string, int> made, tried_by;
  for (const auto& part : parts) {
    for (const auto& folder : part.made) ++made[folder];
    for (const auto& folder : std::set<std::string>(part.tried.begin(), part.tried.end())) {
      ++tried_by[folder];
    }
  }
  for (const auto& folder : expected) EXPECT_EQ(made[folder], 1) << folder;
  EXPECT_EQ(made.size(), expected.size());
  const auto bottom = [&](const std::string& folder) {
    return std::count(folder.begin(), folder.end(), '/') == layers + 1;
  };
  for (const auto& [folder, processes] : tried_by) {
    if (bottom(folder)) {
      EXPECT_EQ(processes, 1) << folder;
    }
  }
  for (std::size_t part = 0; part < parts.size(); ++part) {
    EXPECT_TRUE(std::any_of(parts[part].made.begin(), parts[part].made.end(), bottom))
        << "part " << part + 1 << " made no folder of the bottom layer";
  }
}

// LeakSanitizer cannot work under ptrace, so a traced program of a sanitized build runs without it.
std::string without_leak_check() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return "ASAN_OPTIONS=" + (options ? std::string(options) + ":" : std::string()) +
         "detect_leaks=0";
}

const std::vector<std::string> strace_mkdirs = {"-f",
                                                "-qq",
                                                "-y",
                                                "-e",
                                                "trace=mkdir,mkdirat",
                                                "-e",
                                                "signal=none",
                                                "-E",
                                                without_leak_check()};

// mpirun's first arguments for count processes on this one machine, as root too.
std::vector<std::string> mpirun_processes(int count) {
  std::vector<std::string> arguments = {"--oversubscribe", "-n", std::to_string(count)};
  if (::geteuid() == 0) arguments.push_back("--allow-run-as-root");
  return arguments;
}

// The "part K/M:" that each part's report starts with, in order.
std::vector<std::string> part_prefixes(const std::string& output) {
  std::vector<std::string> prefixes;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("part ")) prefixes.push_back(line.substr(0, 9));
  }
  std::sort(prefixes.begin(), prefixes.end());
  return prefixes;
}

TEST_F(command_line_test, parts_one_to_five_make_every_folder_once) {
  const auto strace = on_path("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (Debian package strace)";
  for (int count = 1; count <= 5; ++count) {
    SCOPED_TRACE("M = " + std::to_string(count));
    const std::string location = "m" + std::to_string(count) + "/";
    std::vector<mkdirs> parts;
    for (int part = 1; part <= count; ++part) {
      auto arguments = strace_mkdirs;
      const std::string log = records.at("strace");
      arguments.insert(arguments.end(),
                       {"-o", log, testing::wenjian_program, "--part",
                        std::to_string(part) + "/" + std::to_string(count), "3", "4", location});
      const auto result = run(strace, arguments);
      ASSERT_EQ(result.status, 0) << result.standard_error;
      parts.push_back(read_strace_log(testing::temp_folder::read_file(log), work.at()));
    }
    tree made_tree;
    for (const auto& name : names()) {
      if (name.starts_with(location)) made_tree.insert(name);
    }
    expect_parts_make_the_tree_once(parts, made_tree, whole_tree(location, 3, 4), 3);
  }
}

// Four processes at once under a real OpenMPI launcher, each finding its part in the
// environment mpirun gives it.
TEST_F(command_line_test, mpirun_with_four_processes_makes_every_folder_once) {
  const auto mpirun = on_path("mpirun");
  if (mpirun.empty()) GTEST_SKIP() << "mpirun is not installed (Debian package openmpi-bin)";
  const auto strace = on_path("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (Debian package strace)";
  auto arguments = mpirun_processes(4);
  arguments.push_back(strace);
  arguments.insert(arguments.end(), strace_mkdirs.begin(), strace_mkdirs.end());
  // One log a process, named by its process id.
  arguments.insert(arguments.end(), {"-ff", "-o", records.at("mkdirs"), testing::wenjian_program,
                                     "--stats", "--part", "launcher", "4", "3", "t/"});
  const auto result = run(mpirun, arguments);
  ASSERT_EQ(result.status, 0) << result.standard_error;
  EXPECT_THAT(part_prefixes(result.standard_output),
              ElementsAre("part 1/4:", "part 2/4:", "part 3/4:", "part 4/4:"))
      << result.standard_output;

  std::vector<mkdirs> parts;
  for (const auto& entry : std::filesystem::directory_iterator(records.at())) {
    if (entry.path().filename().string().starts_with("mkdirs.")) {
      parts.push_back(
          read_strace_log(testing::temp_folder::read_file(entry.path().string()), work.at()));
    }
  }
  ASSERT_EQ(parts.size(), 4u) << "one strace log for each process, and no more";
  expect_parts_make_the_tree_once(parts, names(), whole_tree("t/", 4, 3), 4);
}

// mpirun inside a Slurm batch step: every process inherits the step's SLURM_PROCID and
// SLURM_NTASKS, and takes its share from the MPI rank mpirun gave it.
TEST_F(command_line_test, mpirun_inside_a_slurm_batch_step_shares_by_the_mpi_rank) {
  const auto mpirun = on_path("mpirun");
  if (mpirun.empty()) GTEST_SKIP() << "mpirun is not installed (Debian package openmpi-bin)";
  testing::set_environment({"SLURM_PROCID=0", "SLURM_NTASKS=1"});
  auto arguments = mpirun_processes(3);
  arguments.insert(arguments.end(),
                   {testing::wenjian_program, "--stats", "--part", "launcher", "2", "3", "t/"});
  const auto result = run(mpirun, arguments);
  ASSERT_EQ(result.status, 0) << result.standard_error;
  EXPECT_THAT(part_prefixes(result.standard_output),
              ElementsAre("part 1/3:", "part 2/3:", "part 3/3:"))
      << result.standard_output;
  EXPECT_EQ(names(), whole_tree("t/", 2, 3));
}

// Four processes under mpirun with files in every folder, those of the shared top layer too:
// each file is made by one process alone, found by none, and holds its content.
TEST_F(command_line_test, mpirun_with_four_processes_makes_every_file_once) {
  const auto mpirun = on_path("mpirun");
  if (mpirun.empty()) GTEST_SKIP() << "mpirun is not installed (Debian package openmpi-bin)";
  auto arguments = mpirun_processes(4);
  arguments.insert(arguments.end(),
                   {testing::wenjian_program, "--stats", "--part", "launcher", "--files", "2",
                    "--size", "0-9000", "--in-every-folder", "3", "3", "t/"});
  const auto result = run(mpirun, arguments);
  ASSERT_EQ(result.status, 0) << result.standard_error;
  static const std::regex stats(
      R"re(part [1-4]/4: made [0-9]+ folders and ([0-9]+) files \([^)]*\), [0-9]+ and ([0-9]+) already there)re");
  int parts = 0;
  unsigned long long files_made = 0;
  std::istringstream lines(result.standard_output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, stats)) continue;
    ++parts;
    files_made += std::stoull(match[1].str());
    EXPECT_EQ(match[2].str(), "0") << line;
  }
  EXPECT_EQ(parts, 4) << result.standard_output;
  auto expected = whole_tree("t/", 3, 3);
  EXPECT_EQ(files_made, 2 * (expected.size() - 1));
  tree files;
  for (const auto& folder : expected) {
    if (folder == "t/") continue;
    for (const char* name : {"f1", "f2"}) {
      const std::string relative = folder.substr(2) + name;
      files.insert("t/" + relative);
      std::string content(tree_file_size({2, true, 0, 9000}, relative), '\0');
      tree_file_content(default_tree_seed, relative, 0, content.data(), content.size());
      EXPECT_TRUE(read("t/" + relative) == content) << relative;
    }
  }
  expected.insert(files.begin(), files.end());
  EXPECT_EQ(names(), expected);
}

}  // namespace
}  // namespace gongjv

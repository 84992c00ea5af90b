// wenjian --part launcher started by a real Slurm, on a one-node cluster that this program
// starts for its tests: srun's tasks, an sbatch job, and mpirun inside an sbatch job.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line/wenjian_runs.h"
#include "support/one_node_slurm.h"

namespace gongjv {
namespace {

using testing::command_line_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::on_path;
using testing::tree;
using testing::whole_tree;

const std::vector<std::string> four_parts = {"part 1/4", "part 2/4", "part 3/4", "part 4/4"};

// What each part printed, by its "part K/M" and without it, in the order it printed it.
std::map<std::string, std::vector<std::string>> lines_by_part(const std::string& output) {
  static const std::regex prefix(R"re(^(part [0-9]+/[0-9]+): (.*)$)re");
  std::map<std::string, std::vector<std::string>> parts;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, prefix)) parts[match[1]].push_back(match[2]);
  }
  return parts;
}

std::vector<std::string> keys(const std::map<std::string, std::vector<std::string>>& parts) {
  std::vector<std::string> names;
  for (const auto& [name, lines] : parts) names.push_back(name);
  return names;
}

// The numbers of a line, in order: "made 13 folders, 0 already there, in 0.001 s" gives
// 13, 0, 0, 1 (a fraction's digits count as a number of their own).
std::vector<unsigned long long> numbers(const std::string& line) {
  static const std::regex number("[0-9]+");
  std::vector<unsigned long long> found;
  for (auto match = std::sregex_iterator(line.begin(), line.end(), number);
       match != std::sregex_iterator(); ++match) {
    found.push_back(std::stoull(match->str()));
  }
  return found;
}

// The folders of location/ in names, named as if they were below other/.
tree renamed(const tree& names, const std::string& location, const std::string& other) {
  tree found;
  for (const auto& name : names) {
    if (name.starts_with(location)) found.insert(other + name.substr(location.size()));
  }
  return found;
}

// The trees are made in memory where it can be: a disk's file system takes far longer to
// remove a tree of 111,111 folders than wenjian takes to make it.
class under_slurm : public command_line_test {
 protected:
  under_slurm() : command_line_test(testing::temp_folder::in_memory()) {}
  static void SetUpTestSuite() { cluster = std::make_unique<testing::one_node_slurm>(); }
  static void TearDownTestSuite() { cluster.reset(); }
  void SetUp() override {
    command_line_test::SetUp();
    if (!cluster->why_not().empty()) {
      GTEST_SKIP() << "no one-node Slurm: " << cluster->why_not();
    }
  }

  // Four tasks of wenjian --part launcher, as one srun step (of srun_options too).
  testing::finished srun(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& srun_options = {}) {
    std::vector<std::string> words = srun_options;
    words.insert(words.end(), {"--ntasks=4", testing::wenjian_program, "--part", "launcher"});
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run(on_path("srun"), words);
  }
  // script as a batch job of four tasks, waited for: the job's state when it ended, and its
  // status. What the job printed is in job_output. (sbatch --wait looks at the job only every
  // few seconds.)
  struct ended_job {
    std::string state;
    int status = -1;
  };
  ended_job sbatch(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"--parsable", "--ntasks=4", "--output=" + job_output, script};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const auto submitted = run(on_path("sbatch"), words);
    EXPECT_EQ(submitted.status, 0) << submitted.standard_error;
    const std::string job =
        submitted.standard_output.substr(0, submitted.standard_output.find_first_of(";\n"));
    static const std::regex ended(
        R"re(JobState=(COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY|BOOT_FAIL|DEADLINE|PREEMPTED) .*ExitCode=([0-9]+):)re");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto shown = run(on_path("scontrol"), {"--oneliner", "show", "job", job});
      std::smatch match;
      if (std::regex_search(shown.standard_output, match, ended)) {
        return {match[1], std::stoi(match[2])};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "job " << job << " has not ended after 60 s";
    return {};
  }

  const std::string job_output = records.at("job.out");
  static inline std::unique_ptr<testing::one_node_slurm> cluster;
};

TEST_F(under_slurm, four_tasks_of_srun_make_the_tree_each_folder_once) {
  const auto alone = wenjian({"--stats", "5", "10", "one/b/c/t/"});
  ASSERT_EQ(alone.status, 0) << alone.standard_error;
  const auto result = srun({"--stats", "5", "10", "a/b/c/t/"});
  ASSERT_EQ(result.status, 0) << result.standard_error;
  const auto parts = lines_by_part(result.standard_output);
  ASSERT_EQ(keys(parts), four_parts) << result.standard_output;
  // A folder that two parts both made would be found there by the second.
  unsigned long long made = 0, already_there = 0;
  for (const auto& [part, lines] : parts) {
    ASSERT_EQ(lines.size(), 1u) << part;
    made += numbers(lines[0]).at(0);
    already_there += numbers(lines[0]).at(1);
  }
  EXPECT_EQ(made, numbers(alone.standard_output).at(0));
  EXPECT_EQ(made, 111114u);
  EXPECT_EQ(already_there, 0u);
  const auto all = names();
  const auto by_one = renamed(all, "one/", "one/");
  EXPECT_EQ(by_one.size(), 111114u);
  EXPECT_EQ(renamed(all, "a/", "one/"), by_one);
}

// The four tasks' --json objects, one line each, summed by the README's script as a person
// would: the folders, files and bytes one process makes.
TEST_F(under_slurm, the_tasks_json_summed_by_the_script_is_one_process_run) {
  const std::string jq = on_path("jq");
  if (jq.empty()) GTEST_SKIP() << "jq is not installed (Debian package jq)";
  const std::vector<std::string> shape = {"--json", "--stats", "--files", "2", "--in-every-folder",
                                          "3",      "6"};
  auto alone_arguments = shape, tasks_arguments = shape;
  alone_arguments.push_back("one/");
  tasks_arguments.push_back("t/");
  const auto alone = wenjian(alone_arguments);
  ASSERT_EQ(alone.status, 0) << alone.standard_error;
  const auto tasks = srun(tasks_arguments);
  ASSERT_EQ(tasks.status, 0) << tasks.standard_error;
  EXPECT_EQ(std::count(tasks.standard_output.begin(), tasks.standard_output.end(), '\n'), 4)
      << tasks.standard_output;
  write("alone.json", alone.standard_output);
  write("tasks.json", tasks.standard_output);
  const auto summed =
      run(jq, {"-s", "-f", GONGJV_EXAMPLES_DIR "/sum-parts.jq", path("tasks.json")});
  ASSERT_EQ(summed.status, 0) << summed.standard_error;
  write("summed.json", summed.standard_output);
  const std::string counts = "[.folders.made, .files, .bytes, .status.code]";
  const auto of_tasks =
      run(jq, {"-S", "-c", "[.parts, .every_part] + " + counts, path("summed.json")});
  const auto of_one = run(jq, {"-S", "-c", "[4, true] + " + counts, path("alone.json")});
  EXPECT_EQ(of_tasks.standard_output, of_one.standard_output) << summed.standard_output;
  EXPECT_THAT(of_one.standard_output, HasSubstr("[4,true,259,{\"already_there\":0,\"made\":516}"));
}

// srun --mpi=pmix gives each task PMIX_RANK beside SLURM_PROCID, the same rank: read first,
// and taken with the step's size.
TEST_F(under_slurm, four_tasks_of_srun_with_pmix_make_the_tree) {
  const auto plugins = run(on_path("srun"), {"--mpi=list"});
  if (plugins.standard_output.find("pmix") == std::string::npos) {
    GTEST_SKIP() << "Slurm has no PMIx plugin here (Debian package libpmix-dev):\n"
                 << plugins.standard_output << plugins.standard_error;
  }
  const auto ranks = run(on_path("srun"), {"--mpi=pmix", "--ntasks=4", "sh", "-c",
                                           "echo \"$PMIX_RANK $SLURM_PROCID\""});
  ASSERT_EQ(ranks.status, 0) << ranks.standard_error;
  std::multiset<std::string> pairs;
  std::istringstream lines(ranks.standard_output);
  for (std::string line; std::getline(lines, line);) pairs.insert(line);
  ASSERT_EQ(pairs, (std::multiset<std::string>{"0 0", "1 1", "2 2", "3 3"}));
  const auto result = srun({"--stats", "3", "4", "t/"}, {"--mpi=pmix"});
  ASSERT_EQ(result.status, 0) << result.standard_error;
  EXPECT_EQ(keys(lines_by_part(result.standard_output)), four_parts) << result.standard_output;
  EXPECT_EQ(names(), whole_tree("t/", 3, 4));
}

// The dry run of a tree that is partly there: each count the parts give adds up to the one
// process's, the files' too.
TEST_F(under_slurm, the_parts_dry_runs_add_up_to_the_dry_run_of_one_process) {
  const std::vector<std::string> tree_options = {"--files",           "2", "--size", "1K",
                                                 "--in-every-folder", "3", "6",      "t/"};
  ASSERT_EQ(wenjian(tree_options).status, 0);
  std::filesystem::remove_all(path("t/w3/w2"));
  std::filesystem::remove(path("t/w1/f1"));
  std::filesystem::remove(path("t/w6/w6/w6/f2"));
  auto dry_run = tree_options;
  dry_run.insert(dry_run.begin(), "--dry-run");
  const auto alone = wenjian(dry_run);
  ASSERT_EQ(alone.status, 0) << alone.standard_error;
  const auto result = srun(dry_run);
  ASSERT_EQ(result.status, 0) << result.standard_error;
  const auto parts = lines_by_part(result.standard_output);
  ASSERT_EQ(keys(parts), four_parts) << result.standard_output;

  // Every line but the room's, which each part finds whole.
  std::vector<std::string> expected;
  std::istringstream lines(alone.standard_output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("room: ")) expected.push_back(line);
  }
  ASSERT_EQ(expected.size(), 6u) << alone.standard_output;
  std::vector<std::vector<unsigned long long>> sums(expected.size());
  for (const auto& [part, part_lines] : parts) {
    ASSERT_EQ(part_lines.size(), expected.size() + 1) << part;
    for (std::size_t index = 0; index < expected.size(); ++index) {
      auto part_numbers = numbers(part_lines[index]);
      // "0 bytes" where the whole tree says "1.0 KiB": the amounts in units are not added up.
      part_numbers.resize(std::min<std::size_t>(part_numbers.size(), 2));
      if (sums[index].empty()) sums[index].assign(part_numbers.size(), 0);
      for (std::size_t n = 0; n < part_numbers.size(); ++n) sums[index][n] += part_numbers[n];
    }
    EXPECT_THAT(part_lines.back(), HasSubstr("enough")) << part;
  }
  for (std::size_t index = 0; index < expected.size(); ++index) {
    auto whole = numbers(expected[index]);
    whole.resize(sums[index].size());
    EXPECT_EQ(sums[index], whole) << expected[index];
  }
}

// The check by four parts of the tree four parts made, files in every folder: whole, and then
// broken in the location's own folder, which every part reads, and in the layers below, each
// difference named once.
TEST_F(under_slurm, the_parts_check_names_each_difference_once) {
  const std::vector<std::string> tree_options = {"--files",           "2", "--size", "1K",
                                                 "--in-every-folder", "3", "4",      "t/"};
  const auto made = srun(tree_options);
  ASSERT_EQ(made.status, 0) << made.standard_error;
  auto check = tree_options;
  check.insert(check.begin(), "--check");
  const auto whole = srun(check);
  EXPECT_EQ(whole.status, 0) << whole.standard_output << whole.standard_error;
  auto parts = lines_by_part(whole.standard_output);
  ASSERT_EQ(keys(parts), four_parts) << whole.standard_output;
  std::vector<unsigned long long> checked(3, 0);
  for (const auto& [part, lines] : parts) {
    ASSERT_EQ(lines.size(), 1u) << part;
    EXPECT_THAT(lines[0], HasSubstr(": the tree is there exactly")) << part;
    for (std::size_t n = 0; n < 3; ++n) checked[n] += numbers(lines[0]).at(n);
  }
  const auto alone = wenjian(check);
  EXPECT_EQ(alone.status, 0) << alone.standard_output;
  auto alone_checked = numbers(alone.standard_output);
  alone_checked.resize(3);
  EXPECT_EQ(checked, alone_checked) << alone.standard_output;

  std::filesystem::remove(path("t/w2/w3/f1"));
  write("t/stray", "no part of the tree");
  {
    std::fstream file(path("t/w4/w4/w4/f2"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(100);
    file.put('\xff');
  }
  const auto broken = srun(check);
  EXPECT_EQ(broken.status, 1) << broken.standard_error;
  std::multiset<std::string> named;
  unsigned long long differences = 0;
  for (const auto& [part, lines] : lines_by_part(broken.standard_output)) {
    for (const auto& line : lines) {
      if (line.starts_with("  ")) named.insert(line);
      if (line.starts_with("checked ") && !line.ends_with("exactly")) {
        differences += numbers(line).back();
      }
    }
  }
  EXPECT_EQ(named, (std::multiset<std::string>{"  t/stray", "  t/w2/w3/f1",
                                               "  t/w4/w4/w4/f2: differs from byte 100 on"}))
      << broken.standard_output;
  EXPECT_EQ(differences, 3u) << broken.standard_output;
}

// The example batch script, as a person submits it: its output says the tree is there.
TEST_F(under_slurm, the_example_batch_script_makes_and_checks_the_tree) {
  const std::string path_before = std::getenv("PATH") ? std::getenv("PATH") : "";
  testing::set_environment(
      {"PATH=" + std::filesystem::path(testing::wenjian_program).parent_path().string() + ":" +
       path_before});
  const auto job = sbatch(GONGJV_EXAMPLES_DIR "/tree.sbatch", {"--files", "1", "3", "5", "t/"});
  testing::set_environment({"PATH=" + path_before});
  const auto output = testing::temp_folder::read_file(job_output);
  EXPECT_EQ(job.state, "COMPLETED") << output;
  EXPECT_EQ(job.status, 0) << output;
  const auto parts = lines_by_part(output);
  EXPECT_EQ(keys(parts), four_parts) << output;
  for (const auto& [part, lines] : parts) {
    EXPECT_THAT(lines, ElementsAre(::testing::StartsWith("made "),
                                   ::testing::EndsWith(": the tree is there exactly")))
        << part;
  }
  EXPECT_THAT(output,
              ::testing::EndsWith("\nmade and checked by 4 processes: wenjian --files 1 3 5 t/\n"));
  auto expected = whole_tree("t/", 3, 5);
  for (const auto& folder : whole_tree("t/", 3, 5)) {
    if (std::count(folder.begin(), folder.end(), '/') == 4) expected.insert(folder + "f1");
  }
  EXPECT_EQ(names(), expected);
}

// mpirun inside a batch job of four tasks: every process it starts inherits the batch step's
// SLURM_PROCID=0 beside SLURM_NTASKS=4, and takes its share from its MPI rank.
TEST_F(under_slurm, mpirun_inside_a_batch_job_shares_by_the_mpi_rank) {
  const auto mpirun = on_path("mpirun");
  if (mpirun.empty()) GTEST_SKIP() << "mpirun is not installed (Debian package openmpi-bin)";
  const std::string script = records.at("mpirun.sbatch");
  testing::temp_folder::write_file(
      script,
      "#!/bin/sh\n"
      "echo \"batch step: SLURM_PROCID=$SLURM_PROCID SLURM_NTASKS=$SLURM_NTASKS\"\n"
      "exec " +
          mpirun + (::geteuid() == 0 ? " --allow-run-as-root" : "") + " -n 4 " +
          testing::wenjian_program + " --stats --part launcher 3 4 t/\n");
  const auto job = sbatch(script, {});
  const auto output = testing::temp_folder::read_file(job_output);
  EXPECT_EQ(job.state, "COMPLETED") << output;
  EXPECT_EQ(job.status, 0) << output;
  EXPECT_THAT(output, ::testing::StartsWith("batch step: SLURM_PROCID=0 SLURM_NTASKS=4\n"));
  EXPECT_EQ(keys(lines_by_part(output)), four_parts) << output;
  EXPECT_EQ(names(), whole_tree("t/", 3, 4));
}

}  // namespace
}  // namespace gongjv

// wenjian -j 16 where not every thread or descriptor can be had: the walk goes on with those it
// has, makes the same tree, and says once how many threads ran and why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "wenjian_runs.h"

namespace gongjv {
namespace {

using testing::command_line_test;
using ::testing::MatchesRegex;

// AddressSanitizer's shadow memory takes more address space than the limit below leaves.
#ifdef __SANITIZE_ADDRESS__
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif

struct scarcity_case {
  const char* name;
  const char* limit;      // shell commands run before wenjian; $group is a group of tasks
  const char* faults;     // GONGJV_FAULTS, or empty
  const char* message;    // the one line on standard error, as a regular expression
  bool needs_task_group;  // limit puts wenjian in a control group of at most 4 tasks
};
void PrintTo(const scarcity_case& c, std::ostream* out) {
  *out << c.name;
}

const char* const not_started =
    "wenjian: [0-9]+ of 1[06] threads ran: a thread could not be started: "
    "Resource temporarily unavailable\n";

class scarce_threads_test : public command_line_test,
                            public ::testing::WithParamInterface<scarcity_case> {
 protected:
  void TearDown() override {
    if (!group_.empty()) std::filesystem::remove(group_);
  }

  // A control group of at most 4 tasks below this test's own (cgroup v1's pids controller, or
  // v2 with it enabled): its path, or empty where none can be made.
  std::string make_task_group() {
    for (const auto& [mount, controller] :
         {std::pair{"/sys/fs/cgroup/pids", ":pids:"}, std::pair{"/sys/fs/cgroup", "0::"}}) {
      std::istringstream lines(testing::temp_folder::read_file("/proc/self/cgroup"));
      for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(controller);
        if (at == std::string::npos || (controller[0] == '0' && at != 0)) continue;
        const std::string candidate = std::string(mount) +
                                      line.substr(at + std::strlen(controller)) + "/gongjv-test-" +
                                      std::to_string(::getpid());
        std::error_code error;
        std::filesystem::create_directory(candidate, error);
        if (error) continue;
        if (std::ofstream(candidate + "/pids.max") << 4 << std::flush) return group_ = candidate;
        std::filesystem::remove(candidate, error);
      }
    }
    return {};
  }

 private:
  std::string group_;
};

TEST_P(scarce_threads_test, makes_the_same_tree_and_says_how_many_threads_ran) {
  const scarcity_case& c = GetParam();
  if (std::string(c.limit).find("ulimit -v") == 0 && address_sanitizer) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
  }
  std::string group;
  if (c.needs_task_group) {
    if (::geteuid() != 0) GTEST_SKIP() << "control groups are made by root";
    group = make_task_group();
    if (group.empty()) GTEST_SKIP() << "no control group with a task limit can be made here";
  }
  const auto result =
      run("/bin/sh",
          {"-c", std::string("group='") + group + "' && " + c.limit + " && exec \"$0\" \"$@\"",
           testing::wenjian_program, "-j", "16", "3", "10", "t/"},
          c.faults);
  EXPECT_THAT(result.standard_error, MatchesRegex(c.message));
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(names(), testing::whole_tree("t/", 3, 10));
}

INSTANTIATE_TEST_SUITE_P(
    limits, scarce_threads_test,
    ::testing::Values(
        scarcity_case{"threads_cannot_be_started", "true", "pthread_create:EAGAIN:11:1",
                      "wenjian: 3 of 16 threads ran: a thread could not be started: "
                      "Resource temporarily unavailable\n",
                      false},
        scarcity_case{"a_task_limit", "echo $$ >\"$group/cgroup.procs\"", "", not_started, true},
        scarcity_case{"an_address_space_too_small_for_the_stacks", "ulimit -v 30000", "",
                      not_started, false},
        scarcity_case{"a_low_descriptor_limit", "ulimit -n 20", "",
                      "wenjian: [2-4] of 10 threads ran: the descriptor limit leaves 1[0-9] "
                      "descriptors free\n",
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a limit lower still, a build goes on its own thread, on the last descriptor free too,
// and one that needs no more threads says nothing.
TEST_F(command_line_test, a_descriptor_limit_that_leaves_one_thread_or_is_enough) {
  const auto under = [&](const char* limit, const char* jobs) {
    return run("/bin/sh", {"-c", std::string("ulimit -n ") + limit + " && exec \"$0\" \"$@\"",
                           testing::wenjian_program, "-j", jobs, "3", "10", "t/"});
  };
  const auto alone = under("9", "16");
  EXPECT_THAT(alone.standard_error,
              MatchesRegex("wenjian: 1 of 1[06] threads ran: the descriptor limit leaves [1-5] "
                           "descriptors free\n"));
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(names(), testing::whole_tree("t/", 3, 10));

  // A limit that leaves exactly one descriptor, the free ones under 9 being known now: enough
  // for a tree of one layer, made in the location's folder.
  std::filesystem::remove_all(path("t"));
  const auto free_under_9 = alone.standard_error.substr(alone.standard_error.find("leaves ") + 7);
  const auto one_left = std::to_string(9 - std::stoi(free_under_9) + 1);
  const auto last = run("/bin/sh", {"-c", "ulimit -n " + one_left + " && exec \"$0\" \"$@\"",
                                    testing::wenjian_program, "-j", "16", "1", "10", "t/"});
  EXPECT_EQ(last.standard_error,
            "wenjian: 1 of 10 threads ran: the descriptor limit leaves 1 descriptor free\n");
  EXPECT_EQ(last.status, 0);
  EXPECT_EQ(names(), testing::whole_tree("t/", 1, 10));

  std::filesystem::remove_all(path("t"));
  const auto one_job = under("9", "1");
  EXPECT_EQ(one_job.standard_error, "");
  EXPECT_EQ(one_job.status, 0);
  EXPECT_EQ(names(), testing::whole_tree("t/", 3, 10));
}

}  // namespace
}  // namespace gongjv

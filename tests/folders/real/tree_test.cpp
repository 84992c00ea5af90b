// The tree builder on a real file system: threads, shares, re-runs and very deep trees.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gongjv>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_folder.h"

#ifdef __linux__
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "app/dialogue/small_file_system.h"
#endif

namespace gongjv {
namespace {

using ::testing::HasSubstr;

class tree_test : public ::testing::Test {
 protected:
  testing::temp_folder temp_;
};

TEST_F(tree_test, any_number_of_threads_makes_the_same_tree) {
  std::set<std::string> one_thread;
  for (unsigned jobs : {1u, 4u, 16u}) {
    std::filesystem::remove_all(temp_.at("t"));
    const auto result = build_tree({3, 7, temp_.at("t/")}, {jobs, {}, {}});
    ASSERT_TRUE(result.complete) << jobs << ": " << result.reason;
    EXPECT_EQ(result.tally.made, 1u + 7 + 49 + 343) << jobs;
    if (jobs == 1) {
      one_thread = temp_.contents();
      EXPECT_EQ(one_thread.size(), 400u);
    } else {
      EXPECT_EQ(temp_.contents(), one_thread) << jobs;
    }
  }
}

// M processes with shares 0..M-1 of M: each folder is made once in all, by the one share whose
// mkdir succeeds, and together they make the whole tree.
TEST_F(tree_test, shares_together_make_every_folder_once) {
  const auto whole = *tree_folders(3, 4);
  for (unsigned long long count = 1; count <= 5; ++count) {
    std::filesystem::remove_all(temp_.at("t"));
    std::filesystem::create_directory(temp_.at("t"));
    unsigned long long made = 0;
    for (unsigned long long index = 0; index < count; ++index) {
      const auto result = build_tree({3, 4, temp_.at("t/")}, {2, {index, count}, {}});
      ASSERT_TRUE(result.complete) << result.reason;
      made += result.tally.made;
    }
    EXPECT_EQ(made, whole) << count;
    EXPECT_EQ(temp_.contents().size(), whole + 1) << count;
  }
}

TEST_F(tree_test, a_re_run_makes_exactly_the_folders_taken_away) {
  ASSERT_TRUE(build_tree({3, 5, temp_.at()}).complete);
  const auto before = temp_.contents();
  // A bottom folder, a middle one with its 5 and a top one with its 30.
  for (const char* folder : {"w1/w1/w1", "w2/w3", "w5"}) {
    std::filesystem::remove_all(temp_.at(folder));
  }
  const auto census = survey_tree({3, 5, temp_.at()});
  EXPECT_EQ(census.folders, 155u);
  EXPECT_EQ(census.missing, 1u + 6 + 31);
  const auto result = build_tree({3, 5, temp_.at()}, {2, {}, {}});
  ASSERT_TRUE(result.complete);
  EXPECT_EQ(result.tally.made, 1u + 6 + 31);
  EXPECT_EQ(result.tally.existing, 155u - 38);
  EXPECT_EQ(temp_.contents(), before);
}

TEST_F(tree_test, a_file_in_the_way_stops_the_walk_there) {
  std::filesystem::create_directories(temp_.at("w1"));
  temp_.write_file(temp_.at("w1/w2"), "");
  std::vector<tree_tally> told;
  const auto result = build_tree({2, 3, temp_.at()},
                                 {1, {}, [&](const tree_tally& tally) { told.push_back(tally); }});
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.failed_path, temp_.at("w1/w2"));
  EXPECT_EQ(result.error.category(), std::system_category());
#ifndef _WIN32
  EXPECT_EQ(result.reason, std::strerror(ENOTDIR));
  EXPECT_EQ(result.error, std::errc::not_a_directory);
#endif
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.back().made, result.tally.made);
  EXPECT_EQ(told.back().existing, result.tally.existing);
}

// What the program refuses as answers, the library refuses too: nothing is made, not even the
// location, and the error compares with std::errc.
TEST_F(tree_test, a_negative_count_or_too_many_jobs_is_refused) {
  const struct {
    int layers, per_folder;
    unsigned jobs;
    const char* reason;
  } refused[] = {
      {-1, 3, 1, "the number of layers is negative"},
      {2, -1, 1, "the number of folders in each folder is negative"},
      {-1, 0, 1, "the number of layers is negative"},
      {2, 3, tree_options::most_jobs + 1, "more jobs than 1024"},
  };
  for (const auto& shape : refused) {
    int told = 0;
    const auto result = build_tree({shape.layers, shape.per_folder, temp_.at("t/")},
                                   {shape.jobs, {}, [&](const tree_tally& tally) {
                                      ++told;
                                      EXPECT_EQ(tally.made + tally.existing, 0u);
                                    }});
    EXPECT_FALSE(result.complete) << shape.reason;
    EXPECT_EQ(result.reason, shape.reason);
    EXPECT_EQ(result.error, std::errc::invalid_argument) << shape.reason;
    EXPECT_EQ(result.tally.made, 0u) << shape.reason;
    EXPECT_EQ(told, 1) << shape.reason;
    EXPECT_FALSE(std::filesystem::exists(temp_.at("t"))) << shape.reason;
  }
}

// Callers that fill the results' fields themselves, as before the error code, compile without a
// warning (these tests build with -Wextra -Werror) and get no error.
TEST(results_test, filled_without_the_error_code_have_none) {
  const tree_result result{false, {}, "t/w1/", "Permission denied"};
  const folder_outcome outcome{false, "t/", "Permission denied"};
  EXPECT_FALSE(result.error);
  EXPECT_FALSE(outcome.error);
}

TEST_F(tree_test, jobs_from_0_to_the_most_make_the_tree) {
  for (unsigned jobs : {0u, tree_options::most_jobs}) {
    std::filesystem::remove_all(temp_.at("t"));
    const auto result = build_tree({2, 3, temp_.at("t/")}, {jobs, {}, {}});
    ASSERT_TRUE(result.complete) << jobs << ": " << result.reason;
    EXPECT_FALSE(result.error) << jobs;
    EXPECT_EQ(result.tally.made, 1u + 3 + 9) << jobs;
  }
}

// The progress is told every progress_interval folders a thread reaches and once at the end, with
// the result's tally; the location's own missing folders count from the first report on.
TEST_F(tree_test, progress_is_told_as_the_build_goes_and_at_its_end) {
  const struct {
    int layers, per_folder;
    unsigned jobs;
    const char* location;
    unsigned long long made;
    std::size_t least_reports;
  } builds[] = {
      {1, 2, 1, "a/b/", 2 + 2, 1},
      {3, 7, 1, "t/", 1 + 7 + 49 + 343, 2},
      {3, 7, 4, "u/", 1 + 7 + 49 + 343, 1},
      {0, 5, 1, "alone/", 1, 1},
  };
  for (const auto& build : builds) {
    std::vector<tree_tally> told;
    const auto result =
        build_tree({build.layers, build.per_folder, temp_.at(build.location)},
                   {build.jobs, {}, [&](const tree_tally& tally) { told.push_back(tally); }});
    ASSERT_TRUE(result.complete) << build.location << ": " << result.reason;
    EXPECT_EQ(result.tally.made, build.made) << build.location;
    ASSERT_GE(told.size(), build.least_reports) << build.location;
    EXPECT_EQ(told.back().made, result.tally.made) << build.location;
    EXPECT_EQ(told.back().existing, result.tally.existing) << build.location;
    for (std::size_t at = 1; at < told.size(); ++at) {
      EXPECT_GE(told[at].made + told[at].existing, told[at - 1].made + told[at - 1].existing)
          << build.location;
    }
  }
}

// Past MAX_PATH (260 characters) on Windows: a second build finds every folder there.
TEST_F(tree_test, a_tree_past_260_characters_is_made_and_found_again) {
  const tree_shape deep{120, 1, temp_.at()};
  const auto made = build_tree(deep);
  ASSERT_TRUE(made.complete) << made.reason;
  EXPECT_EQ(made.tally.made, 120u);
  const auto again = build_tree(deep);
  ASSERT_TRUE(again.complete) << again.reason;
  EXPECT_EQ(again.tally.made, 0u);
  EXPECT_EQ(again.tally.existing, 120u);
  EXPECT_EQ(survey_tree(deep).missing, 0u);
}

#ifdef __linux__
unsigned open_descriptors() {
  unsigned count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer keeps freed memory in quarantine: the peak says nothing of the walk's own.
constexpr bool peak_memory_is_the_walks = false;
#else
constexpr bool peak_memory_is_the_walks = true;
#endif

timespec access_time(const std::string& path) {
  struct stat about {};
  stat(path.c_str(), &about);
  return about.st_atim;
}

// Sets the folder's access time two days back: reading it would then set it anew, even under
// relatime.
void age(const std::string& folder) {
  const timespec times[2] = {{std::time(nullptr) - 2 * 86400, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
}

// Checking a tree reads its folders, which must not count as an access to what was there.
TEST_F(tree_test, a_re_run_and_a_census_leave_access_times_alone) {
  const std::string read_by_hand = temp_.at("read_by_hand");
  std::filesystem::create_directory(read_by_hand);
  age(read_by_hand);
  const timespec aged = access_time(read_by_hand);
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(read_by_hand)) {
  }
  if (access_time(read_by_hand).tv_sec == aged.tv_sec) {
    GTEST_SKIP() << "this file system keeps no access times";
  }

  const tree_shape shape{3, 3, temp_.at("t/")};
  ASSERT_TRUE(build_tree(shape).complete);
  std::vector<std::string> folders;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_.at("t"))) {
    folders.push_back(entry.path().string());
  }
  ASSERT_EQ(folders.size(), 39u);
  std::vector<long> before;
  for (const auto& folder : folders) {
    age(folder);
    before.push_back(access_time(folder).tv_sec);
  }
  EXPECT_EQ(survey_tree(shape).missing, 0u);
  const auto again = build_tree(shape, {2, {}, {}});
  ASSERT_TRUE(again.complete);
  EXPECT_EQ(again.tally.existing, 39u);
  for (std::size_t at = 0; at < folders.size(); ++at) {
    EXPECT_EQ(access_time(folders[at]).tv_sec, before[at]) << folders[at];
  }
}

// Only a folder's owner may read it without setting its access time: anyone else who may read
// and write the tree completes it as well.
TEST_F(tree_test, a_tree_of_another_owner_is_completed_too) {
  if (geteuid() != 0) GTEST_SKIP() << "a process can take another user's identity only as root";
  const mode_t umask_found = umask(0);
  std::filesystem::permissions(temp_.at(), std::filesystem::perms::all);
  const tree_shape shape{3, 3, temp_.at("t/")};
  const bool made = build_tree(shape).complete;
  umask(umask_found);
  ASSERT_TRUE(made);
  std::filesystem::remove_all(temp_.at("t/w2/w2"));
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(3);
        const auto again = build_tree(shape);
        std::_Exit(again.complete && again.tally.made == 4 && again.tally.existing == 35 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(survey_tree(shape).missing, 0u);
}

// A symbolic link where a folder of the tree should be, at the top, in the middle and at the
// bottom: the walk stops there and names it, on one thread or four, and nothing is made through
// it; a census finds it too.
class tree_link_test : public tree_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(tree_link_test, stops_at_a_link_in_the_tree_and_makes_nothing_through_it) {
  const std::string link = GetParam();
  std::filesystem::create_directory(temp_.at("outside"));
  std::filesystem::create_directories(
      temp_.at("t/" + link).substr(0, temp_.at("t/" + link).rfind('/')));
  std::filesystem::create_directory_symlink(temp_.at("outside"), temp_.at("t/" + link));
  for (unsigned jobs : {1u, 4u}) {
    const auto result = build_tree({3, 3, temp_.at("t/")}, {jobs, {}, {}});
    EXPECT_FALSE(result.complete) << jobs;
    EXPECT_EQ(result.failed_step, tree_step::link) << jobs;
    EXPECT_EQ(result.failed_path, temp_.at("t/" + link + "/")) << jobs;
    EXPECT_EQ(result.reason, symbolic_link_in_the_tree);
    EXPECT_EQ(result.error, std::errc::too_many_symbolic_link_levels);
    EXPECT_TRUE(std::filesystem::is_empty(temp_.at("outside"))) << jobs;
  }
  const auto census = survey_tree({3, 3, temp_.at("t/")});
  EXPECT_EQ(census.in_the_way, 1u);
  ASSERT_EQ(census.faults.size(), 1u);
  EXPECT_EQ(census.faults[0].step, tree_step::link);
  EXPECT_EQ(census.faults[0].path, temp_.at("t/" + link + "/"));
}

INSTANTIATE_TEST_SUITE_P(places, tree_link_test, ::testing::Values("w1", "w2/w3", "w3/w3/w2"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '/', '_');
                           return name;
                         });

// The location itself may be a link, or lie below one, as given.
TEST_F(tree_test, a_location_through_a_link_is_built) {
  std::filesystem::create_directory(temp_.at("real"));
  std::filesystem::create_directory_symlink(temp_.at("real"), temp_.at("link"));
  const auto result = build_tree({2, 2, temp_.at("link/t/")});
  ASSERT_TRUE(result.complete) << result.reason;
  EXPECT_EQ(result.tally.made, 7u);
  EXPECT_TRUE(std::filesystem::is_directory(temp_.at("real/t/w2/w2")));
}

// A file where a folder of the tree should be: the census names it as the build would.
TEST_F(tree_test, a_census_names_a_file_in_the_place_of_a_folder) {
  ASSERT_TRUE(build_tree({2, 2, temp_.at()}).complete);
  std::filesystem::remove_all(temp_.at("w2"));
  temp_.write_file(temp_.at("w2"), "");
  const auto census = survey_tree({2, 2, temp_.at()});
  EXPECT_EQ(census.existing, 3u);
  EXPECT_EQ(census.in_the_way, 1u);
  ASSERT_EQ(census.faults.size(), 1u);
  EXPECT_EQ(census.faults[0].step, tree_step::make);
  EXPECT_EQ(census.faults[0].path, temp_.at("w2"));
  EXPECT_EQ(census.faults[0].reason, build_tree({2, 2, temp_.at()}).reason);
}

// Folders that may be entered but not read (0300), the location among them, as mkdir -p goes
// through them: a run that may not list them completes the tree by name, and the census counts
// by name; a folder that cannot be entered either is said to be unexamined.
TEST_F(tree_test, folders_that_cannot_be_read_are_completed_by_name) {
  if (geteuid() != 0) GTEST_SKIP() << "a process can take another user's identity only as root";
  const std::string location = temp_.at("t/");
  const tree_shape shape{2, 3, location};
  ASSERT_TRUE(build_tree(shape).complete);
  std::filesystem::remove_all(temp_.at("t/w2/w2"));
  ASSERT_EQ(chown(temp_.at("t").c_str(), 65534, 65534), 0);
  for (const char* folder : {"t/w1", "t/w2", "t/w3"}) {
    ASSERT_EQ(chown(temp_.at(folder).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(temp_.at(folder).c_str(), 0300), 0);
  }
  ASSERT_EQ(chmod(temp_.at("t").c_str(), 0300), 0);
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(3);
        const auto census = survey_tree(shape);
        if (census.existing != 11 || census.missing != 1u || !census.faults.empty()) std::_Exit(4);
        const auto made = build_tree(shape);
        if (!made.complete || made.tally.made != 1 || made.tally.existing != 11) std::_Exit(5);
        const auto again = build_tree(shape, {2, {}, {}});
        if (!again.complete || again.tally.existing != 12) std::_Exit(6);
        if (chmod(temp_.at("t/w3").c_str(), 0) != 0) std::_Exit(7);
        const auto blind = survey_tree(shape);
        if (blind.unexamined != 1 || blind.existing != 9 || blind.faults.size() != 1 ||
            blind.faults[0].path != temp_.at("t/w3/")) {
          std::_Exit(8);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// 100,000 layers: far past the longest path, with few descriptors and little memory.
TEST_F(tree_test, a_tree_of_100000_layers_is_made_and_can_be_removed) {
  testing::small_file_system room(temp_.at(), 200000, "1g");
  if (!room.mounted()) GTEST_SKIP() << "a file system can be mounted only as root";
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  std::atomic<bool> done{false};
  unsigned most = 0;
  std::thread sampler([&] {
    while (!done) most = std::max(most, open_descriptors());
  });
  const auto result = build_tree({100000, 1, temp_.at()});
  done = true;
  sampler.join();
  ASSERT_TRUE(result.complete) << result.failed_path.substr(0, 200) << ": " << result.reason;
  EXPECT_EQ(result.tally.made, 100000u);
  EXPECT_LE(most, 64u);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  if (peak_memory_is_the_walks) {
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024);  // kilobytes
  }
  EXPECT_EQ(std::system(("rm -rf " + temp_.at("w1")).c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(temp_.at("w1")));
}

// A file system that runs out of inodes deep in a tree: the folder is named by its first and last
// folders, with how many lie between.
TEST_F(tree_test, a_failure_deep_down_names_a_shortened_path) {
  testing::small_file_system room(temp_.at(), 2000, "64m");
  if (!room.mounted()) GTEST_SKIP() << "a file system can be mounted only as root";
  const auto result = build_tree({5000, 1, temp_.at()});
  ASSERT_FALSE(result.complete);
  EXPECT_EQ(result.tally.made, 1999u);
  EXPECT_THAT(result.failed_path,
              HasSubstr("w1/w1/w1/w1/w1/w1/[... 1988 folders ...]/w1/w1/w1/w1/w1/w1/"));
  EXPECT_LT(result.failed_path.size(), temp_.at().size() + 100);
}
#endif

}  // namespace
}  // namespace gongjv

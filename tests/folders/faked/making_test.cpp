/*
 * Checks the folder-making and folder-counting functions without touching a disk. Each test
 * scripts what the recording platform answers for a path, calls the function, then compares both
 * its result and the exact list of platform calls. That list runs on through a whole test, so
 * calls made earlier in the test appear in it too, and one extra or reordered attempt fails the
 * test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <gongjv>
#include <string>
#include <system_error>
#include <utility>

#include "fakes/recording_platform.h"

namespace gongjv {
namespace {

using platform::folder_status;
using ::testing::ElementsAre;

// make_folders against scripted answers: which attempts it makes, in which order.
class make_folders_test : public fake::recorded_test {
 protected:
  // The defaults suit answers that carry no failure: an empty reason, and a zero errc that becomes
  // an error code meaning no error.
  void answer(const std::string& path, folder_status status, std::string reason = {},
              std::errc error = {}) {
    answers().folders[path] = {status, {std::move(reason), std::make_error_code(error)}};
  }
};

// A path with no scripted answer succeeds, as t/w1/ does here, and a folder that exists already
// counts as success too.
TEST_F(make_folders_test, one_attempt_when_the_parent_exists) {
  EXPECT_TRUE(make_folders("t/w1/").exists);
  answer("t/w2/", folder_status::exists);
  EXPECT_TRUE(make_folders("t/w2/").exists);
  EXPECT_THAT(calls(), ElementsAre("make_folder t/w1/", "make_folder t/w2/"));
}

// Both a/b/ and a/b/c/ are tried twice: on the way up, where the parent is missing, and on the way
// down, once a/ is known to exist.
TEST_F(make_folders_test, climbs_to_the_first_folder_that_can_be_made_then_descends) {
  answer("a/b/c/", folder_status::missing_parent);
  answer("a/b/", folder_status::missing_parent);
  answer("a/", folder_status::exists);
  EXPECT_TRUE(make_folders("a/b/c/").exists);
  EXPECT_THAT(calls(), ElementsAre("make_folder a/b/c/", "make_folder a/b/", "make_folder a/",
                                   "make_folder a/b/", "make_folder a/b/c/"));
}

// A run of separators stays whole with the name before it: the parent of a//b// is a//, with no
// attempt at a//b/ between.
TEST_F(make_folders_test, doubled_separators_name_the_same_folders) {
  answer("a//b//", folder_status::missing_parent);
  EXPECT_TRUE(make_folders("a//b//").exists);
  EXPECT_THAT(calls(), ElementsAre("make_folder a//b//", "make_folder a//", "make_folder a//b//"));
}

// Only a missing parent continues the climb, so the failure at f/ ends it and f/x/ is not retried.
// The path is reported as f, without the separator it was tried with.
TEST_F(make_folders_test, a_file_in_the_way_above_is_named_as_a_file) {
  answer("f/x/y", folder_status::missing_parent);
  answer("f/x/", folder_status::missing_parent);
  answer("f/", folder_status::failed, "Not a directory", std::errc::not_a_directory);
  const auto outcome = make_folders("f/x/y");
  EXPECT_FALSE(outcome.exists);
  EXPECT_EQ(outcome.failed_path, "f");
  EXPECT_EQ(outcome.reason, "Not a directory");
  EXPECT_EQ(outcome.error, std::errc::not_a_directory);
  EXPECT_THAT(calls(), ElementsAre("make_folder f/x/y", "make_folder f/x/", "make_folder f/"));
}

TEST_F(make_folders_test, a_failure_of_the_folder_itself_gives_the_system_reason) {
  answer("ro/w1", folder_status::failed, "Permission denied", std::errc::permission_denied);
  const auto outcome = make_folders("ro/w1");
  EXPECT_FALSE(outcome.exists);
  EXPECT_EQ(outcome.failed_path, "ro/w1");
  EXPECT_EQ(outcome.reason, "Permission denied");
  EXPECT_EQ(outcome.error, std::errc::permission_denied);
  EXPECT_THAT(calls(), ElementsAre("make_folder ro/w1"));
}

// Above x/ the relative path has no further part to try. The scripted answers hold no reason, so
// the text and error come from make_folders.
TEST_F(make_folders_test, stops_when_no_folder_above_can_be_found) {
  answer("x/y", folder_status::missing_parent);
  answer("x/", folder_status::missing_parent);
  const auto outcome = make_folders("x/y");
  EXPECT_FALSE(outcome.exists);
  EXPECT_EQ(outcome.failed_path, "x/");
  EXPECT_EQ(outcome.reason, "the folder above it cannot be found");
  EXPECT_EQ(outcome.error, std::errc::no_such_file_or_directory);
  EXPECT_THAT(calls(), ElementsAre("make_folder x/y", "make_folder x/"));
}

TEST_F(make_folders_test, a_path_that_names_no_folder_makes_nothing) {
  // The explicit length 4 keeps the bytes after the NUL; from the literal alone the string would
  // end at "a".
  for (const auto& [path, reason] : {std::pair<std::string, std::string>{"", "no folder was named"},
                                     {std::string("a\0b/", 4), "the path holds a NUL byte"}}) {
    const auto outcome = make_folders(path);
    EXPECT_FALSE(outcome.exists);
    EXPECT_EQ(outcome.failed_path, path);
    EXPECT_EQ(outcome.reason, reason);
    EXPECT_EQ(outcome.error, std::errc::invalid_argument);
  }
  // Both paths are refused before the platform is asked.
  EXPECT_TRUE(calls().empty());
}

// What make_folders would make, and where that is measured: up to the nearest existing folder.
TEST_F(make_folders_test, counts_the_missing_folders_up_to_the_nearest_existing_one) {
  answers().existing_folders = {"a/"};
  answers().free_inodes = 7;
  EXPECT_EQ(missing_folders("a/b//c/"), 2u);
  EXPECT_EQ(missing_folders("a/"), 0u);
  EXPECT_EQ(missing_folders("x/y"), 2u);
  EXPECT_EQ(free_inodes("a/b//c/"), 7u);
  EXPECT_EQ(free_inodes("x/y"), 7u);
  // Nothing of x/y exists, so its free inodes are asked for with an empty path.
  EXPECT_THAT(calls(), ElementsAre("folder_exists a/b//c/", "folder_exists a/b//",
                                   "folder_exists a/", "folder_exists a/", "folder_exists x/y",
                                   "folder_exists x/", "folder_exists a/b//c/",
                                   "folder_exists a/b//", "folder_exists a/", "free_inodes a/",
                                   "folder_exists x/y", "folder_exists x/", "free_inodes "));
}

// The separator is added even after one that is there, so t/ gives two in a row. An empty folder
// makes no platform call.
TEST_F(make_folders_test, wjcc_joins_with_one_separator_and_makes_the_folder) {
  EXPECT_EQ(wjcc("t/", "name.txt"), std::string("t/") + path_separator + "name.txt");
  EXPECT_EQ(wjcc("", "name.txt"), std::string(1, path_separator) + "name.txt");
  EXPECT_THAT(calls(), ElementsAre("make_folder t/"));
}

}  // namespace
}  // namespace gongjv

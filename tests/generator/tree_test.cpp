// The walk's creation requests, seen through the recording platform.
#include "tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <gongjv>
#include <string>
#include <vector>

#include "fakes/recording_platform.h"

namespace {

using gongjv::platform::folder_status;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// "a/b/" with the platform's separator
std::string native(std::string path) {
  // Separators are replaced in place, one character for one, so a path keeps its length. Both the
  // arguments of dfs and the expected paths pass through here, which keeps the comparisons exact
  // where the separator is not '/'.
  for (char& c : path) {
    if (c == '/') c = gongjv::path_separator;
  }
  return path;
}

// One walk and the requests it must make, in order. An empty list means that the walk asks for
// nothing and still reports itself complete.
struct order_case {
  int depth;
  int per_folder;
  const char* location;
  std::vector<std::string> requests;  // with '/' for the separator
};

class tree_order_test : public gongjv::fake::recorded_test,
                        public ::testing::WithParamInterface<order_case> {};

TEST_P(tree_order_test, requests_bottom_folders_depth_first) {
  const auto& param = GetParam();
  // The number of folders per level reaches the walk through n1, not as an argument, so it has to
  // be set before dfs is called.
  n1 = param.per_folder;
  const auto outcome = dfs(param.depth, native(param.location));
  EXPECT_TRUE(outcome.complete);
  std::vector<std::string> expected;
  for (const auto& path : param.requests) expected.push_back("make_folder " + native(path));
  EXPECT_THAT(calls(), ElementsAreArray(expected));
}

// The location is a plain prefix: "t/out" at depth 1 gives "t/outw1/", with no separator put in.
// Depth 0 requests the location itself whatever per_folder is, while a negative depth, or no
// folders per level below depth 0, requests nothing. The row of 12 pins counting order, with w10
// after w9 and not after w1.
INSTANTIATE_TEST_SUITE_P(
    trees, tree_order_test,
    ::testing::Values(order_case{1, 3, "t/", {"t/w1/", "t/w2/", "t/w3/"}},
                      order_case{2, 2, "t/", {"t/w1/w1/", "t/w1/w2/", "t/w2/w1/", "t/w2/w2/"}},
                      order_case{0, 5, "t/new", {"t/new"}}, order_case{0, 0, "t/", {"t/"}},
                      order_case{3, 0, "t/", {}}, order_case{2, -1, "t/", {}},
                      order_case{-1, 3, "t/", {}},
                      order_case{1, 2, "t/out", {"t/outw1/", "t/outw2/"}},
                      order_case{1, 2, "", {"w1/", "w2/"}},
                      order_case{1,
                                 12,
                                 "t/",
                                 {"t/w1/", "t/w2/", "t/w3/", "t/w4/", "t/w5/", "t/w6/", "t/w7/",
                                  "t/w8/", "t/w9/", "t/w10/", "t/w11/", "t/w12/"}},
                      order_case{3,
                                 2,
                                 "t/",
                                 {"t/w1/w1/w1/", "t/w1/w1/w2/", "t/w1/w2/w1/", "t/w1/w2/w2/",
                                  "t/w2/w1/w1/", "t/w2/w1/w2/", "t/w2/w2/w1/", "t/w2/w2/w2/"}}));

class tree_test : public gongjv::fake::recorded_test {};

TEST_F(tree_test, the_first_failure_stops_the_walk) {
  n1 = 3;
  // Answers are keyed by the exact path requested, trailing separator included, so the key needs
  // the same native form as the walk's own paths.
  answers().folders[native("t/w2/w1/")] = {folder_status::failed, "Permission denied"};
  const auto outcome = dfs(2, native("t/"));
  EXPECT_FALSE(outcome.complete);
  EXPECT_EQ(outcome.failed_path, native("t/w2/w1/"));
  EXPECT_EQ(outcome.reason, "Permission denied");
  EXPECT_EQ(calls().size(), 4u);  // w1/w1 .. w1/w3, then w2/w1
}

// A missing_parent answer costs two more requests: the parent, then the same folder again. Two
// such answers turn 4 bottom folders into 4 + 2 * 2 = 8 calls. The second folder under each parent
// needs no repair, as the parent was made for the first.
TEST_F(tree_test, missing_parents_come_with_the_first_folder_below_them) {
  n1 = 2;
  answers().folders[native("t/w1/w1/")] = {folder_status::missing_parent, {}};
  answers().folders[native("t/w2/w1/")] = {folder_status::missing_parent, {}};
  EXPECT_TRUE(dfs(2, native("t/")).complete);
  EXPECT_THAT(
      calls(),
      ElementsAre("make_folder " + native("t/w1/w1/"), "make_folder " + native("t/w1/"),
                  "make_folder " + native("t/w1/w1/"), "make_folder " + native("t/w1/w2/"),
                  "make_folder " + native("t/w2/w1/"), "make_folder " + native("t/w2/"),
                  "make_folder " + native("t/w2/w1/"), "make_folder " + native("t/w2/w2/")));
}

// At depth 0 the location is the folder to create, so an empty one leaves nothing to request and
// the walk is incomplete. At depth 1 the same empty location is valid and gives "w1/".
TEST_F(tree_test, an_empty_location_at_depth_0_names_no_folder) {
  n1 = 3;
  const auto outcome = dfs(0, "");
  EXPECT_FALSE(outcome.complete);
  EXPECT_TRUE(calls().empty());
}

// Each level adds the three characters of "w1/", so the single bottom path has 1 + 60000
// characters. That stays below the 1 << 16 = 65536 around which the next test expects the walk to
// give up.
TEST_F(tree_test, a_deep_tree_needs_no_stack_per_level) {
  n1 = 1;
  EXPECT_TRUE(dfs(20000, "t").complete);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].size(), std::string("make_folder t").size() + 20000 * 3);
}

TEST_F(tree_test, a_path_beyond_any_platform_ends_the_walk) {
  n1 = 1;
  const auto outcome = dfs(INT_MAX, "t");
  EXPECT_FALSE(outcome.complete);
  // The two bounds say that the walk gives up within 16 characters of passing 65536, so it does
  // not go on building a path for INT_MAX levels.
  EXPECT_GT(outcome.failed_path.size(), 1u << 16);
  EXPECT_LT(outcome.failed_path.size(), (1u << 16) + 16);
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(tree_test, progress_counts_every_folder_of_the_tree) {
  n1 = 10;
  std::vector<unsigned long long> reports;
  EXPECT_TRUE(
      dfs(3, "t/", [&](unsigned long long reached) { reports.push_back(reached); }).complete);
  ASSERT_FALSE(reports.empty());
  // The tree has 10 + 100 + 1000 = 1110 folders. Reports may be spaced out, so the last one need
  // not be the total, but it must lie between 811 and 1110.
  EXPECT_LE(reports.back(), tree_folders(3, 10));
  EXPECT_GT(reports.back(), tree_folders(3, 10) - 300);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

struct size_case {
  int depth;
  int per_folder;
  unsigned long long folders;
};

class tree_size_test : public ::testing::TestWithParam<size_case> {};

TEST_P(tree_size_test, counts_with_saturation) {
  EXPECT_EQ(tree_folders(GetParam().depth, GetParam().per_folder), GetParam().folders);
}

// The count is the sum over the levels: depth 2 with 3 per folder is 3 + 9 = 12. Depth 0 counts
// the location alone, even with a negative per_folder. With 2 per folder, 63 levels give 2^64 - 2,
// which still fits, and 64 levels stop at ULLONG_MAX instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    sizes, tree_size_test,
    ::testing::Values(size_case{0, 7, 1}, size_case{0, -7, 1}, size_case{3, 0, 0},
                      size_case{-2, 5, 0}, size_case{2, 3, 12}, size_case{5, 10, 111110},
                      size_case{3, 48, 112944}, size_case{20000, 1, 20000},
                      size_case{INT_MAX, 1, INT_MAX}, size_case{63, 2, ULLONG_MAX - 1},
                      size_case{64, 2, ULLONG_MAX}, size_case{INT_MAX, INT_MAX, ULLONG_MAX}));

// Depth 2 with 10 per folder needs 10 + 100 = 110 folders, so 110 free inodes are just enough and
// 109 are not. When the number of free inodes is unknown nothing is refused, not even 30 levels,
// whose count saturates.
TEST_F(tree_test, a_tree_beyond_the_free_inodes_is_refused) {
  n1 = 10;
  answers().free_inodes = 110;
  EXPECT_TRUE(check_room(2, "t/").fits);
  answers().free_inodes = 109;
  const auto check = check_room(2, "t/");
  EXPECT_FALSE(check.fits);
  EXPECT_EQ(check.needed, 110u);
  EXPECT_EQ(check.room, 109u);
  answers().free_inodes.reset();
  EXPECT_TRUE(check_room(30, "t/").fits);
}

}  // namespace

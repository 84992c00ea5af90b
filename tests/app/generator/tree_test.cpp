// The walk's folder requests and the room check, seen through the recording platform.
#include "tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <gongjv>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/recording_platform.h"

namespace {

using gongjv::platform::folder_status;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// "a/b/" with the platform's separator
std::string native(std::string path) {
  // path is taken by value, so the swap happens in this copy and the caller's string stays as it
  // was.
  for (char& c : path) {
    if (c == '/') c = gongjv::path_separator;
  }
  return path;
}

// The folders the walk asked the platform to make, in order.
std::vector<std::string> made(const std::vector<std::string>& calls) {
  std::vector<std::string> folders;
  // The trailing space belongs to the prefix: "make_folder t/w1/" yields "t/w1/". Calls of other
  // kinds, such as "free_inodes t/", are skipped, because rfind from position 0 matches only at
  // the very start.
  const std::string make = "make_folder ";
  for (const auto& call : calls) {
    if (call.rfind(make, 0) == 0) folders.push_back(call.substr(make.size()));
  }
  return folders;
}

// One walk and the exact folder requests it must produce. The location is a plain prefix of the
// names below it, so whether it ends in '/' matters.
struct order_case {
  int depth;
  int per_folder;
  const char* location;
  std::vector<std::string> requests;  // with '/' for the separator
};

class tree_order_test : public gongjv::fake::recorded_test,
                        public ::testing::WithParamInterface<order_case> {};

TEST_P(tree_order_test, requests_every_folder_depth_first) {
  const auto& param = GetParam();
  // dfs takes only the depth and the location, so the count per folder has to be assigned before
  // the call.
  n1 = param.per_folder;
  answers().existing_folders = {"", native("t/")};
  const auto outcome = dfs(param.depth, native(param.location));
  EXPECT_TRUE(outcome.complete);
  std::vector<std::string> expected;
  for (const auto& path : param.requests) expected.push_back(native(path));
  // Order and length are both compared, so a repeated, extra or late request fails as much as a
  // missing one.
  EXPECT_THAT(made(calls()), ElementsAreArray(expected));
}

// With no layers or no folders per layer, only the location itself is requested, even where it
// already exists. "t/out" without a final separator gives "t/outw1/" beside it, not "t/out/w1/".
// Twelve folders show that the order is numeric, with w10 after w9. Depth 3 by 2 lists 2 + 4 + 8 =
// 14 folders, each parent before its children.
INSTANTIATE_TEST_SUITE_P(
    trees, tree_order_test,
    ::testing::Values(
        order_case{1, 3, "t/", {"t/w1/", "t/w2/", "t/w3/"}},
        order_case{2, 2, "t/", {"t/w1/", "t/w1/w1/", "t/w1/w2/", "t/w2/", "t/w2/w1/", "t/w2/w2/"}},
        order_case{0, 5, "t/new", {"t/new"}}, order_case{0, 0, "t/", {"t/"}},
        order_case{3, 0, "t/", {"t/"}}, order_case{3, 0, "t/out", {"t/out"}},
        order_case{1, 2, "t/out", {"t/outw1/", "t/outw2/"}}, order_case{1, 2, "", {"w1/", "w2/"}},
        order_case{1,
                   12,
                   "t/",
                   {"t/w1/", "t/w2/", "t/w3/", "t/w4/", "t/w5/", "t/w6/", "t/w7/", "t/w8/", "t/w9/",
                    "t/w10/", "t/w11/", "t/w12/"}},
        order_case{3,
                   2,
                   "t/",
                   {"t/w1/", "t/w1/w1/", "t/w1/w1/w1/", "t/w1/w1/w2/", "t/w1/w2/", "t/w1/w2/w1/",
                    "t/w1/w2/w2/", "t/w2/", "t/w2/w1/", "t/w2/w1/w1/", "t/w2/w1/w2/", "t/w2/w2/",
                    "t/w2/w2/w1/", "t/w2/w2/w2/"}}));

class tree_test : public gongjv::fake::recorded_test {};

// The dialogue refuses a negative count before the walk; the walk refuses it too, asking nothing.
TEST_F(tree_test, a_negative_count_is_refused_and_nothing_is_made) {
  answers().existing_folders = {"", native("t/")};
  n1 = -1;
  EXPECT_FALSE(dfs(2, native("t/")).complete);
  n1 = 3;
  EXPECT_FALSE(dfs(-1, native("t/")).complete);
  // The recording spans both calls to dfs, so this one check covers the negative count and the
  // negative depth.
  EXPECT_TRUE(made(calls()).empty());
}

TEST_F(tree_test, the_first_failure_stops_the_walk) {
  n1 = 3;
  answers().existing_folders = {"", native("t/")};
  // The tree would take 3 + 9 = 12 folders and the sixth request fails. The other six, t/w2/w2/
  // onwards, must not be asked for, and the scripted text must come back as the outcome's reason.
  answers().folders[native("t/w2/w1/")] = {folder_status::failed, {"Permission denied"}};
  const auto outcome = dfs(2, native("t/"));
  EXPECT_FALSE(outcome.complete);
  EXPECT_EQ(outcome.failed_path, native("t/w2/w1/"));
  EXPECT_EQ(outcome.reason, "Permission denied");
  // w1, w1/w1 .. w1/w3, w2, then w2/w1
  EXPECT_THAT(made(calls()), ElementsAre(native("t/w1/"), native("t/w1/w1/"), native("t/w1/w2/"),
                                         native("t/w1/w3/"), native("t/w2/"), native("t/w2/w1/")));
}

TEST_F(tree_test, the_location_s_missing_folders_come_first) {
  n1 = 2;
  // The walk learns that a/ is missing only from this answer: it asks for a/b/, then makes a/,
  // then asks for a/b/ again before it goes on to w1.
  answers().folders[native("a/b/")] = {folder_status::missing_parent, {}};
  const auto outcome = dfs(1, native("a/b/"));
  EXPECT_TRUE(outcome.complete);
  EXPECT_THAT(made(calls()), ElementsAre(native("a/b/"), native("a/"), native("a/b/"),
                                         native("a/b/w1/"), native("a/b/w2/")));
}

TEST_F(tree_test, an_empty_location_at_depth_0_names_no_folder) {
  n1 = 3;
  const auto outcome = dfs(0, "");
  EXPECT_FALSE(outcome.complete);
  // All recorded calls are checked here, not just folder requests. An empty location with a layer
  // below it is fine, as the order cases show, but at depth 0 there is no name left to request.
  EXPECT_TRUE(calls().empty());
}

TEST_F(tree_test, a_deep_tree_needs_no_stack_per_level) {
  n1 = 1;
  answers().existing_folders = {""};
  EXPECT_TRUE(dfs(20000, "t").complete);
  const auto folders = made(calls());
  // This has to be an ASSERT, since back() on an empty vector is undefined.
  ASSERT_EQ(folders.size(), 20000u);
  // Each level adds the three characters "w1/", so the last and deepest path has 1 + 60000 = 60001
  // characters.
  EXPECT_EQ(folders.back().size(), std::string("t").size() + 20000 * 3);
}

TEST_F(tree_test, progress_counts_every_folder_of_the_tree) {
  // Three layers of ten make 10 + 100 + 1000 = 1110 folders.
  n1 = 10;
  std::vector<unsigned long long> reports;
  EXPECT_TRUE(
      dfs(3, "t/", [&](unsigned long long reached) { reports.push_back(reached); }).complete);
  ASSERT_FALSE(reports.empty());
  // The last report is the build's end: the tree's 1110 folders and the location t/ made.
  EXPECT_EQ(reports.back(), 1111u);
  // Equal neighbours pass, so a count may be reported twice but may not go back.
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

// An empty folders means that the count does not fit in 64 bits, which differs from a count of 0.
struct size_case {
  int depth;
  int per_folder;
  folder_count folders;
};

class tree_size_test : public ::testing::TestWithParam<size_case> {};

TEST_P(tree_size_test, counts_until_the_count_passes_64_bits) {
  EXPECT_EQ(gongjv::tree_folders(GetParam().depth, GetParam().per_folder), GetParam().folders);
}

// The count is the sum of the layers: 2 by 3 is 3 + 9 = 12. Zero or negative input gives 0, not an
// empty count. For two per folder the sum is 2^(depth+1) - 2, so depth 63 gives ULLONG_MAX - 1,
// the last that fits, and depth 64 is already past it.
INSTANTIATE_TEST_SUITE_P(
    sizes, tree_size_test,
    ::testing::Values(size_case{0, 7, 0}, size_case{3, 0, 0}, size_case{-2, 5, 0},
                      size_case{2, -1, 0}, size_case{2, 3, 12}, size_case{5, 10, 111110},
                      size_case{3, 48, 112944}, size_case{20000, 1, 20000},
                      size_case{INT_MAX, 1, INT_MAX}, size_case{63, 2, ULLONG_MAX - 1},
                      size_case{64, 2, std::nullopt}, size_case{2, INT_MAX, 4611686016279904256},
                      size_case{3, INT_MAX, std::nullopt},
                      size_case{INT_MAX, INT_MAX, std::nullopt}));

// The room check against scripted folders and free inodes. Only the folders listed exist; the
// current folder ("") always does.
struct room_case {
  // It becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  int depth;
  int per_folder;
  const char* location;
  std::set<std::string> existing;
  std::optional<unsigned long long> free_inodes;
  bool fits;
  // Folders of the tree count whether they exist or not, while folders of the location count only
  // when missing.
  folder_count total;
  std::string measured;  // the folder whose file system is asked
};

class room_test : public gongjv::fake::recorded_test,
                  public ::testing::WithParamInterface<room_case> {};

TEST_P(room_test, counts_what_the_tree_still_needs) {
  const auto& param = GetParam();
  n1 = param.per_folder;
  for (const auto& folder : param.existing) answers().existing_folders.insert(native(folder));
  answers().free_inodes = param.free_inodes;
  const auto check = check_room(param.depth, native(param.location));
  // With no inode count to compare against, the tree is taken to fit, even one whose total passes
  // 64 bits.
  EXPECT_EQ(check.fits, param.fits);
  EXPECT_THAT(calls(), Contains("free_inodes " + native(param.measured)));
  EXPECT_EQ(check.total, param.total) << "counted alike whether the file system says or not";
  EXPECT_EQ(check.room, param.free_inodes.value_or(0));
  // The library's own result tells a file system with no free inode from one that does not say.
  const gongjv::tree_room room =
      gongjv::check_tree_room({param.depth, param.per_folder, native(param.location)});
  EXPECT_EQ(room.inode_room, param.free_inodes);
  EXPECT_EQ(room.room, param.free_inodes.value_or(0));
}

// The location and all 3 + 9 = 12 folders of its tree, so nothing is left to make.
const std::set<std::string> two_by_three = {
    "t/",       "t/w1/",    "t/w1/w1/", "t/w1/w2/", "t/w1/w3/", "t/w2/",   "t/w2/w1/",
    "t/w2/w2/", "t/w2/w3/", "t/w3/",    "t/w3/w1/", "t/w3/w2/", "t/w3/w3/"};

// What must fit is the total less the tree's folders already there: the partial tree has 4 of 12,
// so 8 free inodes are enough and 7 are not. The folder measured is an existing one close to where
// new folders go: t/w1/ once it exists, otherwise the location, and its parent or the current
// folder when the names only start with the location or it is missing.
INSTANTIATE_TEST_SUITE_P(
    trees, room_test,
    ::testing::Values(
        room_case{"fits_exactly", 2, 10, "t/", {"t/"}, 110, true, 110, "t/"},
        room_case{"one_too_many", 2, 10, "t/", {"t/"}, 109, false, 110, "t/"},
        room_case{"the_location_s_missing_folders_count", 1, 3, "a/b/", {}, 4, false, 5, ""},
        room_case{"the_location_s_missing_folders_fit", 1, 3, "a/b/", {}, 5, true, 5, ""},
        room_case{"a_complete_tree_needs_nothing", 2, 3, "t/", two_by_three, 0, true, 12, "t/w1/"},
        room_case{"a_partial_tree_needs_the_rest",
                  2,
                  3,
                  "t/",
                  {"t/", "t/w1/", "t/w1/w1/", "t/w1/w2/", "t/w1/w3/"},
                  8,
                  true,
                  12,
                  "t/w1/"},
        room_case{"a_partial_tree_one_short",
                  2,
                  3,
                  "t/",
                  {"t/", "t/w1/", "t/w1/w1/", "t/w1/w2/", "t/w1/w3/"},
                  7,
                  false,
                  12,
                  "t/w1/"},
        room_case{
            "beside_the_location_its_parent_is_measured", 1, 5, "m/x", {"m/"}, 5, true, 5, "m/"},
        room_case{"beside_a_location_with_no_parent_named", 1, 5, "mnt", {"mnt"}, 5, true, 5, ""},
        room_case{
            "inside_the_location_it_is_measured", 1, 5, "mnt/", {"mnt/"}, 4, false, 5, "mnt/"},
        room_case{"the_location_alone", 0, 3, "a/b", {}, 2, true, 2, ""},
        room_case{"the_location_alone_one_short", 3, 0, "a/b", {}, 1, false, 2, ""},
        room_case{"an_existing_location_alone", 0, 3, "a/b", {"a/b"}, 0, true, 0, "a/b"},
        room_case{"past_64_bits", 64, 2, "t/", {"t/"}, 1000, false, std::nullopt, "t/"},
        room_case{"the_file_system_does_not_say", 2, 3, "t/", {}, std::nullopt, true, 13, ""},
        room_case{"past_64_bits_unsaid", 30, 30, "t/", {}, std::nullopt, true, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The folders are counted only until they pass the room: a wide tree costs no look per folder.
TEST_F(tree_test, counting_stops_once_the_room_is_passed) {
  // One look per folder would mean over two billion calls here. With 5 free inodes, the sixth
  // missing folder already settles the answer, and the limit of 20 calls leaves some slack for the
  // other questions.
  n1 = INT_MAX;
  answers().existing_folders = {"t/"};
  answers().free_inodes = 5;
  EXPECT_FALSE(check_room(1, "t/").fits);
  EXPECT_LT(calls().size(), 20u);
}

}  // namespace

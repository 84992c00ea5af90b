// Files in trees on a real file system: made with their content, shared by threads and shares,
// existing entries left alone, a file an interrupted run cut short completed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gongjv>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gongjv {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so a missing file looks like one of size 0 here; verify tells them apart by listing the
// names.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder must already be there. An existing file is truncated first, and the temporary stream
// closes the file at the end of the statement, so the next call sees the bytes.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The content a file of the tree should hold.
std::string content_of(const tree_files& files, const std::string& path) {
  // The string gets its full size first because tree_file_content writes into its buffer, from
  // offset 0. The path is part of what determines the content, so callers pass it relative to the
  // tree.
  std::string bytes(tree_file_size(files, path), '\0');
  tree_file_content(files.seed, path, 0, bytes.data(), bytes.size());
  return bytes;
}

// The relative paths of the files a shape describes, counted here by hand: f1 .. fN in each
// folder of the last layer, or of every layer.
void expected_files(const tree_shape& shape, const std::string& folder, int depth,
                    std::vector<std::string>& paths) {
  // Depth 0 is the location itself, which holds no files even with in_every_folder set. With 3
  // layers of 2 and 3 files in each folder, 2 + 4 + 8 = 14 folders give 42 paths.
  if (depth > 0 && (depth == shape.layers || shape.files.in_every_folder)) {
    for (unsigned long long index = 1; index <= shape.files.count; ++index) {
      paths.push_back(folder + "f" + std::to_string(index));
    }
  }
  // The last layer has no folders below it, so the recursion ends here, after its own files are
  // listed.
  if (depth == shape.layers) return;
  for (int index = 1; index <= shape.per_folder; ++index) {
    // The folder carries its trailing slash down, so a name can be appended directly: "" becomes
    // "w1/", then "w1/w2/", then "w1/w2/f1".
    expected_files(shape, folder + "w" + std::to_string(index) + "/", depth + 1, paths);
  }
}

struct tree_case {
  // Becomes the last part of the test's name, so it must be unique in the table and hold just
  // letters, digits and underscores.
  const char* name;
  int layers, per_folder;
  tree_files files;
};

// The files sit in the last layer or in all layers: 2 layers of 3 with 4 files in each last folder
// make 9 * 4 = 36 files, while size_0 makes (2 + 4) * 2 = 12 empty ones.
const tree_case trees[] = {
    {"folders_only", 2, 3, {}},
    {"files_in_the_last_layer", 2, 3, {4, false, 4096, 4096}},
    {"files_in_every_folder", 3, 2, {3, true, 100, 100}},
    {"a_range_of_sizes", 2, 2, {20, false, 0, 300 * 1024, 7}},
    {"size_0", 2, 2, {2, true, 0, 0}},
};

class tree_files_test : public ::testing::TestWithParam<tree_case> {
 protected:
  testing::temp_folder temp_;

  // The trailing slash in the default location makes t a folder that holds the tree; without it
  // the first layer's names would be joined to "t" itself.
  tree_shape shape(const std::string& location = "t/") const {
    const auto& tree = GetParam();
    return {tree.layers, tree.per_folder, temp_.at(location), tree.files};
  }

  // Every file of the tree is there with its content, and nothing else; the bytes in all.
  unsigned long long verify(const tree_shape& made) {
    std::vector<std::string> paths;
    expected_files(made, "", 0, paths);
    unsigned long long bytes = 0;
    for (const auto& path : paths) {
      const auto expected = content_of(made.files, path);
      EXPECT_EQ(read_file(temp_.at("t/" + path)), expected) << path;
      bytes += expected.size();
    }
    // Comparing the names catches what the content check cannot: files that should not be there,
    // and a missing file whose expected content is empty.
    std::set<std::string> files_found;
    for (const auto& entry : fs::recursive_directory_iterator(temp_.at("t"))) {
      if (!entry.is_directory()) {
        // generic_string gives forward slashes on Windows too, as expected_files writes them.
        files_found.insert(entry.path().lexically_relative(temp_.at("t")).generic_string());
      }
    }
    // Directory iteration has no set order, so both sides are compared as sets.
    EXPECT_EQ(files_found, std::set<std::string>(paths.begin(), paths.end()));
    return bytes;
  }
};

TEST_P(tree_files_test, a_build_makes_every_file_with_its_content_at_any_jobs) {
  for (unsigned jobs : {1u, 8u}) {
    // The second round must start from nothing, or it would find the first round's files and make
    // none.
    fs::remove_all(temp_.at("t"));
    const auto result = build_tree(shape(), {jobs, {}, {}});
    ASSERT_TRUE(result.complete) << jobs << ": " << result.failed_path << ": " << result.reason;
    std::vector<std::string> paths;
    expected_files(shape(), "", 0, paths);
    EXPECT_EQ(result.tally.files_made, paths.size()) << jobs;
    EXPECT_EQ(result.tally.files_existing, 0u) << jobs;
    // verify returns the sum of the expected sizes, so this line checks the contents on disk and
    // the builder's byte count together.
    EXPECT_EQ(result.tally.bytes_made, verify(shape())) << jobs;
  }
}

TEST_P(tree_files_test, a_re_run_finds_every_file_and_writes_nothing) {
  ASSERT_TRUE(build_tree(shape()).complete);
  const auto again = build_tree(shape(), {4, {}, {}});
  ASSERT_TRUE(again.complete) << again.reason;
  std::vector<std::string> paths;
  expected_files(shape(), "", 0, paths);
  EXPECT_EQ(again.tally.files_made, 0u);
  EXPECT_EQ(again.tally.bytes_made, 0u);
  EXPECT_EQ(again.tally.files_existing, paths.size());
  const auto census = survey_tree(shape());
  EXPECT_EQ(census.files, paths.size());
  EXPECT_EQ(census.files_existing, paths.size());
  EXPECT_EQ(census.bytes, census.bytes_existing);
  // Running verify last also shows that the second build and the census left the contents intact.
  EXPECT_EQ(census.bytes, verify(shape()));
}

TEST_P(tree_files_test, shares_together_make_every_file_once) {
  std::vector<std::string> paths;
  expected_files(shape(), "", 0, paths);
  for (unsigned long long count : {2ull, 4ull, 7ull}) {
    fs::remove_all(temp_.at("t"));
    unsigned long long files = 0, bytes = 0, planned = 0;
    for (unsigned long long index = 0; index < count; ++index) {
      // The census of each share is summed as well because files made cannot reveal an overlap: a
      // file belonging to two shares would be made by the first and found by the second, but
      // planned would count it twice.
      planned += *survey_tree(shape(), {index, count}).files;
      const auto result = build_tree(shape(), {2, {index, count}, {}});
      ASSERT_TRUE(result.complete) << result.reason;
      files += result.tally.files_made;
      bytes += result.tally.bytes_made;
    }
    EXPECT_EQ(files, paths.size()) << count;
    EXPECT_EQ(planned, paths.size()) << count;
    EXPECT_EQ(bytes, verify(shape())) << count;
  }
}

INSTANTIATE_TEST_SUITE_P(trees, tree_files_test, ::testing::ValuesIn(trees),
                         [](const auto& info) { return std::string(info.param.name); });

class tree_file_entries_test : public ::testing::Test {
 protected:
  testing::temp_folder temp_;
  // Exactly two files of 10000 bytes, w1/f1 and w1/f2. This member must stay declared after temp_,
  // since its initializer calls temp_.at and members are initialized in order of declaration.
  const tree_shape shape_{1, 1, temp_.at("t/"), {2, false, 10000, 10000}};
};

TEST_F(tree_file_entries_test, a_file_there_is_left_as_it_is_whatever_it_holds) {
  fs::create_directories(temp_.at("t/w1"));
  // The same size as the real file but other content, so nothing except a comparison of bytes
  // could tell that it is not the tree's own.
  const std::string other(10000, 'x');
  write_file(temp_.at("t/w1/f1"), other);
  const auto result = build_tree(shape_);
  ASSERT_TRUE(result.complete) << result.reason;
  EXPECT_EQ(result.tally.files_existing, 1u);
  EXPECT_EQ(result.tally.files_made, 1u);
  EXPECT_EQ(read_file(temp_.at("t/w1/f1")), other);
  EXPECT_EQ(read_file(temp_.at("t/w1/f2")), content_of(shape_.files, "w1/f2"));
}

// What an interrupted run leaves: the file's first bytes. The rest is written after them.
TEST_F(tree_file_entries_test, a_file_cut_short_is_completed_from_its_end) {
  fs::create_directories(temp_.at("t/w1"));
  const auto whole = content_of(shape_.files, "w1/f1");
  // The edges are an empty file and one lacking a single byte; the other cuts lie in between.
  for (std::size_t cut : {0u, 1u, 4097u, 9999u}) {
    write_file(temp_.at("t/w1/f1"), whole.substr(0, cut));
    const auto census = survey_tree(shape_);
    // f2 does not exist at this point, and a missing file is not a short one, so f1 alone is
    // counted.
    EXPECT_EQ(census.files_short, 1u) << cut;
    EXPECT_EQ(census.bytes_existing, cut) << cut;
    const auto result = build_tree(shape_);
    ASSERT_TRUE(result.complete) << result.reason;
    EXPECT_EQ(read_file(temp_.at("t/w1/f1")), whole) << cut;
    EXPECT_EQ(result.tally.files_made, 2u) << cut;
    // A completed file counts as made, but just its added bytes do: with a cut at 4097, f1 adds
    // 5903 and f2 10000, which is 15903.
    EXPECT_EQ(result.tally.bytes_made, 2 * 10000 - cut) << cut;
    fs::remove(temp_.at("t/w1/f1"));
    // f2 must go as well, or the next round would find it there and make one file instead of two.
    fs::remove(temp_.at("t/w1/f2"));
  }
}

// plant puts the entry at the path: false when this system cannot (Wine makes no links).
struct entry_case {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  bool (*plant)(const std::string& at);
  const char* reason;
};

const entry_case entries_in_the_way[] = {
    {"a_longer_file",
     [](const std::string& at) {
       write_file(at, std::string(10001, 'x'));
       return true;
     },
     "a file of 10001 bytes is in its place, longer than 10000"},
    {"a_folder", [](const std::string& at) { return fs::create_directory(at); },
     "something other than a file is in its place"},
    {"a_link",
     [](const std::string& at) {
       std::error_code error;
       // The target is relative to w1 and does not exist yet, so the link dangles; it must still
       // be reported as a link. The error_code overload turns a refusal into false instead of an
       // exception.
       fs::create_symlink("f2", at, error);
       return !error;
     },
     "is a symbolic link, not a file"},
};

// The fixture supplies temp_ and shape_ but has no parameter of its own, so WithParamInterface
// adds GetParam.
class entry_in_the_way_test : public tree_file_entries_test,
                              public ::testing::WithParamInterface<entry_case> {};

TEST_P(entry_in_the_way_test, stops_the_build_and_is_named_by_the_census_too) {
  fs::create_directories(temp_.at("t/w1"));
  if (!GetParam().plant(temp_.at("t/w1/f1"))) GTEST_SKIP() << "no such entry can be made here";
  const auto census = survey_tree(shape_);
  EXPECT_EQ(census.in_the_way, 1u);
  // An assertion that ends the test, since the next lines index faults[0].
  ASSERT_EQ(census.faults.size(), 1u);
  EXPECT_EQ(census.faults[0].path, temp_.at("t/w1/f1"));
  EXPECT_EQ(census.faults[0].reason, GetParam().reason);
  const auto result = build_tree(shape_);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.failed_path, temp_.at("t/w1/f1"));
  EXPECT_EQ(result.reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(entries, entry_in_the_way_test, ::testing::ValuesIn(entries_in_the_way),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A folder of a tree with files that nobody may look inside (mode 0, or 0600: its names read
// but none looked up) is one folder the census could not look inside, its listing refused with
// why; its files are not looked at, so they count as to be made, and are no folders of it.
struct shut_folder_case {
  const char* name;
  tree_files files;
  const char* folder;
  mode_t mode;
  unsigned long long files_existing;
};

// In the first case 4 last folders hold 20 files and the shut one hides 5. In the others 6 folders
// hold 30, and shutting w2 hides its own 5 and the 10 in its two subfolders. Both leave 15.
const shut_folder_case shut_folders[] = {
    {"of_the_last_layer", {5, false, 64, 64}, "t/w2/w2", 0, 15},
    {"holding_files_and_folders", {5, true, 64, 64}, "t/w2", 0, 15},
    {"whose_names_may_be_read", {5, true, 64, 64}, "t/w2", 0600, 15},
};

class shut_folder_test : public ::testing::TestWithParam<shut_folder_case> {
 protected:
  testing::temp_folder temp_;
};

TEST_P(shut_folder_test, is_one_folder_the_census_could_not_look_inside) {
  // Root is needed to change identity, and the change is needed because root passes permission
  // checks that would stop another user.
  if (geteuid() != 0) GTEST_SKIP() << "a process can take another user's identity only as root";
  const tree_shape shape{2, 2, temp_.at("t/"), GetParam().files};
  ASSERT_TRUE(build_tree(shape).complete);
  const std::string folder = temp_.at(GetParam().folder);
  ASSERT_EQ(chmod(folder.c_str(), GetParam().mode), 0);
  // The statement runs in a child process, so the test itself keeps its identity. The group is
  // changed before the user, as the right to do so is lost with root. Each exit code from 3 to 6
  // names the check that failed.
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(3);
        const auto census = survey_tree(shape);
        if (census.unexamined != 1 || census.in_the_way != 0) std::_Exit(4);
        if (census.faults.size() != 1 || census.faults[0].step != tree_step::list ||
            census.faults[0].path != folder + "/" ||
            census.faults[0].reason != std::strerror(EACCES)) {
          std::_Exit(5);
        }
        if (census.files_existing != GetParam().files_existing || census.files_short != 0) {
          std::_Exit(6);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(folders, shut_folder_test, ::testing::ValuesIn(shut_folders),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

// The file names follow a location without a trailing separator, as the folder names do.
TEST_F(tree_file_entries_test, the_first_layer_beside_the_location_keys_its_files_so) {
  // Without the trailing separator the folder is outw1, beside the location, and the content is
  // keyed by "outw1/f1" rather than "w1/f1".
  const tree_shape beside{1, 1, temp_.at("out"), {1, false, 64, 64}};
  ASSERT_TRUE(build_tree(beside).complete);
  EXPECT_EQ(read_file(temp_.at("outw1/f1")), content_of(beside.files, "outw1/f1"));
}

TEST_F(tree_file_entries_test, the_room_check_counts_the_files_inodes_and_bytes) {
  const auto room = check_tree_room(shape_);
  EXPECT_TRUE(room.fits);
  EXPECT_EQ(room.files, 2u);
  EXPECT_EQ(room.needed, 4u);  // t/ itself, w1 and the two files
  // 4 files of 2^62 bytes come to 2^64, one more than 64 bits can hold, so the total is reported
  // as nullopt and not as a wrapped 0.
  const tree_shape too_big{1, 1, temp_.at("t/"), {4, false, 1ull << 62, 1ull << 62}};
  const auto refused = check_tree_room(too_big);
  ASSERT_TRUE(refused.byte_room) << "the file system tells no free bytes";
  EXPECT_FALSE(refused.fits);
  EXPECT_EQ(refused.bytes, std::nullopt);
  // 2^60 bytes can still be counted, so here the total is given and the refusal comes from the
  // free room alone.
  const tree_shape large{1, 1, temp_.at("t/"), {1, false, 1ull << 60, 1ull << 60}};
  EXPECT_EQ(check_tree_room(large).bytes, 1ull << 60);
  EXPECT_FALSE(check_tree_room(large).fits);
}

}  // namespace
}  // namespace gongjv

// wjcc and make_folders on a real file system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gongjv>
#include <string>

#include "support/temp_folder.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace gongjv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char sep = path_separator;

class folders_test : public ::testing::Test {
 protected:
  testing::temp_folder temp_;
};

TEST_F(folders_test, wjcc_makes_every_missing_folder_and_no_file) {
  std::filesystem::create_directory(temp_.at("a"));
  const std::string folder = temp_.at("a/b/c/");
  // wjcc does not collapse separators: "a/b/c/" and "name.txt" give "a/b/c//name.txt" where the
  // separator is '/'.
  EXPECT_EQ(wjcc(folder, "name.txt"), folder + sep + "name.txt");
  EXPECT_THAT(temp_.contents(), ElementsAre("a/", "a/b/", "a/b/c/"));
}

TEST_F(folders_test, wjcc_without_a_trailing_separator_joins_with_one) {
  EXPECT_EQ(wjcc(temp_.at("x"), "n"), temp_.at("x") + sep + "n");
  EXPECT_THAT(temp_.contents(), ElementsAre("x/"));
}

TEST_F(folders_test, an_existing_folder_keeps_its_contents) {
  std::filesystem::create_directories(temp_.at("keep/inner"));
  const std::string content("\0bytes\xFF", 7);
  temp_.write_file(temp_.at("keep/data"), content);
  EXPECT_TRUE(make_folders(temp_.at("keep/")).exists);
  // The name belongs to a file that exists: wjcc only builds its path, and the read below shows
  // that the file was not emptied.
  EXPECT_EQ(wjcc(temp_.at("keep"), "data"), temp_.at("keep/data"));
  EXPECT_EQ(temp_.read_file(temp_.at("keep/data")), content);
  EXPECT_THAT(temp_.contents(), ElementsAre("keep/", "keep/data", "keep/inner/"));
}

TEST_F(folders_test, missing_folders_below_an_existing_one_are_made) {
  std::filesystem::create_directory(temp_.at("w1"));
  temp_.write_file(temp_.at("w1/file"), "kept");
  EXPECT_TRUE(make_folders(temp_.at("w1/w2/w3/")).exists);
  EXPECT_THAT(temp_.contents(), ElementsAre("w1/", "w1/file", "w1/w2/", "w1/w2/w3/"));
  EXPECT_EQ(temp_.read_file(temp_.at("w1/file")), "kept");
}

TEST_F(folders_test, an_empty_folder_path_makes_nothing) {
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(temp_.at());
  EXPECT_EQ(wjcc("", "name.txt"), std::string(1, sep) + "name.txt");
  // Restored before the test ends, since the working directory belongs to the whole process and
  // later tests would otherwise inherit the temporary folder.
  std::filesystem::current_path(saved);
  EXPECT_THAT(temp_.contents(), IsEmpty());
}

struct in_the_way_case {
  // Becomes the suffix of the test's name, so it has to be unique in the list and hold only
  // letters, digits and underscores.
  const char* name;
  std::string path;     // below the temporary folder, '/' for the separator
  std::string blocker;  // the path named as the one that could not be made: the file, as a file
};

// The parameter comes through WithParamInterface because folders_test already derives from Test;
// TestWithParam would bring in a second Test base.
class folders_in_the_way_test : public folders_test,
                                public ::testing::WithParamInterface<in_the_way_case> {};

// Whatever stands in the way is named, not the folder asked for below it, and stays as it was.
TEST_P(folders_in_the_way_test, names_what_is_in_the_way) {
  std::filesystem::create_directory(temp_.at("d"));
  temp_.write_file(temp_.at("d/plain"), "not a folder");
  // Taken after the setup, so that the comparison at the end catches folders made on the way to a
  // failure.
  const auto before = temp_.contents();
  const auto outcome = make_folders(temp_.at(GetParam().path));
  EXPECT_FALSE(outcome.exists);
  // failed_path has no trailing separator and stops at the file: "d/plain/w1/w2/w3/" still gives
  // "d/plain".
  EXPECT_EQ(outcome.failed_path, temp_.at(GetParam().blocker));
  EXPECT_FALSE(outcome.reason.empty());
  EXPECT_EQ(outcome.error.category(), std::system_category());
#ifndef _WIN32
  EXPECT_EQ(outcome.error, std::errc::not_a_directory);
#endif
  EXPECT_EQ(temp_.read_file(temp_.at("d/plain")), "not a folder");
  EXPECT_EQ(temp_.contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    paths, folders_in_the_way_test,
    ::testing::Values(in_the_way_case{"the_folder_itself", "d/plain", "d/plain"},
                      in_the_way_case{"the_folder_itself_with_a_separator", "d/plain/", "d/plain"},
                      in_the_way_case{"one_above", "d/plain/w1/", "d/plain"},
                      in_the_way_case{"far_above", "d/plain/w1/w2/w3/", "d/plain"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(folders_test, a_nul_byte_ends_no_path_early) {
  std::filesystem::create_directory(temp_.at("d"));
  // The NUL is added as a one-character std::string, as a "\0" literal would append nothing. Cut
  // at the NUL, the path would be d/a, and that folder would then appear in contents().
  const std::string path = temp_.at("d/a") + std::string(1, '\0') + "b" + sep;
  const auto outcome = make_folders(path);
  EXPECT_FALSE(outcome.exists);
  EXPECT_EQ(outcome.reason, "the path holds a NUL byte");
  // d exists, so a check that stopped at the NUL would answer true.
  EXPECT_FALSE(folder_exists(temp_.at("d") + std::string(1, '\0')));
  EXPECT_THAT(temp_.contents(), ElementsAre("d/"));
}

TEST_F(folders_test, missing_folders_counts_up_to_the_nearest_existing_one) {
  std::filesystem::create_directory(temp_.at("d"));
  temp_.write_file(temp_.at("d/plain"), "not a folder");
  EXPECT_EQ(missing_folders(temp_.at("d")), 0u);
  EXPECT_EQ(missing_folders(temp_.at("d/")), 0u);
  // a, b and c are missing, hence 3. The file on the next line counts as 1, since a name that is
  // not a folder is counted as missing.
  EXPECT_EQ(missing_folders(temp_.at("d/a/b/c")), 3u);
  EXPECT_EQ(missing_folders(temp_.at("d/plain")), 1u);
  EXPECT_TRUE(folder_exists(temp_.at("d/")));
  EXPECT_FALSE(folder_exists(temp_.at("d/plain")));
  EXPECT_FALSE(folder_exists(temp_.at("d/none")));
  // The missing path is measured on its nearest folder. Other programs make and remove files
  // on the same file system meanwhile: a reading between two equal ones of the folder is taken.
  auto folder = free_inodes(temp_.at("d")), missing = folder;
  // Say the folder reads 100, then the missing path 99 and the folder again 99: the number moved
  // in between, so 99 becomes the new start and the next round can settle. After 20 rounds the
  // last pair is compared as it is.
  for (int reading = 0; reading < 20; ++reading) {
    missing = free_inodes(temp_.at("d/a/b/c"));
    const auto folder_after = free_inodes(temp_.at("d"));
    if (folder_after == folder && missing == folder) break;
    folder = folder_after;
  }
  EXPECT_EQ(missing, folder);
}

#ifndef _WIN32
TEST_F(folders_test, a_dangling_link_in_the_way_is_named) {
  // The name link is taken but leads to no folder, so w1 cannot be made below it. The target,
  // nowhere, must not be created either.
  std::filesystem::create_symlink(temp_.at("nowhere"), temp_.at("link"));
  const auto outcome = make_folders(temp_.at("link/w1/"));
  EXPECT_FALSE(outcome.exists);
  EXPECT_EQ(outcome.failed_path, temp_.at("link"));
  EXPECT_THAT(temp_.contents(), ElementsAre("link"));
}
#endif

TEST_F(folders_test, a_path_longer_than_the_platform_takes_is_a_failure) {
  std::string path = temp_.at();
  while (path.size() < 70000) path += std::string("w1") + sep;
  const auto outcome = make_folders(path);
  EXPECT_FALSE(outcome.exists);
  EXPECT_FALSE(outcome.reason.empty());
}

#ifndef _WIN32
TEST_F(folders_test, a_read_only_folder_gives_the_system_reason) {
  // Without such a folder the test is skipped, as make_folders would then have nothing to stop it.
  if (!temp_.make_read_only_folder("ro")) GTEST_SKIP() << "no read-only folder can be had here";
  const auto outcome = make_folders(temp_.at("ro/w1/"));
  EXPECT_FALSE(outcome.exists);
  // Root is stopped by the folder's immutable flag rather than by its permission bits.
  EXPECT_EQ(outcome.reason, std::strerror(::geteuid() == 0 ? EPERM : EACCES));
}
#endif

}  // namespace
}  // namespace gongjv

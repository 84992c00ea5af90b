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

// GoogleTest builds a new fixture for each test, so each starts with its own temp_ and can compare
// contents() with a complete list of entries.
class folders_test : public ::testing::Test {
 protected:
  testing::temp_folder temp_;
};

TEST_F(folders_test, wjcc_makes_every_missing_folder_and_no_file) {
  std::filesystem::create_directory(temp_.at("a"));
  const std::string folder = temp_.at("a/b/c/");
  // The folder path already ends in a separator and wjcc still adds its own, so the result holds
  // two in a row. Only the folders are made, not name.txt.
  EXPECT_EQ(wjcc(folder, "name.txt"), folder + sep + "name.txt");
  EXPECT_THAT(temp_.contents(), ElementsAre("a/", "a/b/", "a/b/c/"));
}

TEST_F(folders_test, wjcc_without_a_trailing_separator_joins_with_one) {
  EXPECT_EQ(wjcc(temp_.at("x"), "n"), temp_.at("x") + sep + "n");
  EXPECT_THAT(temp_.contents(), ElementsAre("x/"));
}

TEST_F(folders_test, an_existing_folder_keeps_its_contents) {
  std::filesystem::create_directories(temp_.at("keep/inner"));
  // The length is passed because the bytes start with NUL: built from the pointer alone, the
  // string would be empty.
  const std::string content("\0bytes\xFF", 7);
  temp_.write_file(temp_.at("keep/data"), content);
  EXPECT_TRUE(make_folders(temp_.at("keep/")).exists);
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
  // An empty path could be taken as the working directory, so that is moved into the temporary
  // folder, where a stray folder would show up in contents().
  std::filesystem::current_path(temp_.at());
  EXPECT_EQ(wjcc("", "name.txt"), std::string(1, sep) + "name.txt");
  std::filesystem::current_path(saved);
  EXPECT_THAT(temp_.contents(), IsEmpty());
}

TEST_F(folders_test, a_file_in_the_way_is_a_failure_with_a_reason) {
  temp_.write_file(temp_.at("plain"), "not a folder");
  // The file is met once as the last name and once above two missing folders; neither path may
  // count as an existing folder.
  for (const auto& path : {temp_.at("plain"), temp_.at("plain/sub/w1/")}) {
    const auto outcome = make_folders(path);
    EXPECT_FALSE(outcome.exists) << path;
    EXPECT_FALSE(outcome.reason.empty()) << path;
  }
  EXPECT_EQ(temp_.read_file(temp_.at("plain")), "not a folder");
  EXPECT_THAT(temp_.contents(), ElementsAre("plain"));
}

TEST_F(folders_test, a_path_longer_than_the_platform_takes_is_a_failure) {
  // Each name is only two characters long, so it is the total length that is refused, not a single
  // name.
  std::string path = temp_.at();
  while (path.size() < 70000) path += std::string("w1") + sep;
  const auto outcome = make_folders(path);
  EXPECT_FALSE(outcome.exists);
  EXPECT_FALSE(outcome.reason.empty());
}

#ifndef _WIN32
TEST_F(folders_test, a_read_only_folder_gives_the_system_reason) {
  if (!temp_.make_read_only_folder("ro")) GTEST_SKIP() << "no read-only folder can be had here";
  // w1 would have to be created inside ro, which is what the system refuses.
  const auto outcome = make_folders(temp_.at("ro/w1/"));
  EXPECT_FALSE(outcome.exists);
  // Root is stopped by the folder's immutable flag rather than by its permission bits.
  EXPECT_EQ(outcome.reason, std::strerror(::geteuid() == 0 ? EPERM : EACCES));
}
#endif

}  // namespace
}  // namespace gongjv

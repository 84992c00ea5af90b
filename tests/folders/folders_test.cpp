// wjcc and make_folders on a real file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <gongjv>
#include <random>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace gongjv {
namespace {

namespace fs = std::filesystem;

constexpr char sep = path_separator;

class folders_test : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("gongjv-folders-" + std::to_string(std::random_device{}()));
    fs::create_directory(root_);
  }
  void TearDown() override {
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (entry.is_directory()) fs::permissions(entry, fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(root_);
  }
  // root, then the given relative path with the platform's separators
  std::string at(const std::string& relative) const {
    std::string path = root_.string() + sep;
    for (char c : relative) path += c == '/' ? sep : c;
    return path;
  }
  static void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t entries_below_root() const {
    return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(root_), {}));
  }

  fs::path root_;
};

TEST_F(folders_test, wjcc_makes_every_missing_folder_and_no_file) {
  fs::create_directory(at("a"));
  const std::string folder = at("a/b/c/");
  EXPECT_EQ(wjcc(folder, "name.txt"), folder + sep + "name.txt");
  EXPECT_TRUE(fs::is_directory(at("a/b")));
  EXPECT_TRUE(fs::is_directory(at("a/b/c")));
  EXPECT_EQ(entries_below_root(), 3u);
}

TEST_F(folders_test, wjcc_without_a_trailing_separator_joins_with_one) {
  EXPECT_EQ(wjcc(at("x"), "n"), at("x") + sep + "n");
  EXPECT_TRUE(fs::is_directory(at("x")));
}

TEST_F(folders_test, an_existing_folder_keeps_its_contents) {
  fs::create_directories(at("keep/inner"));
  write_file(at("keep/data"), std::string("\0bytes\xFF", 7));
  EXPECT_TRUE(make_folders(at("keep/")).exists);
  EXPECT_EQ(wjcc(at("keep"), "data"), at("keep/data"));
  EXPECT_EQ(read_file(at("keep/data")), std::string("\0bytes\xFF", 7));
  EXPECT_EQ(entries_below_root(), 3u);
}

TEST_F(folders_test, missing_folders_below_an_existing_one_are_made) {
  fs::create_directory(at("w1"));
  write_file(at("w1/file"), "kept");
  EXPECT_TRUE(make_folders(at("w1/w2/w3/")).exists);
  EXPECT_TRUE(fs::is_directory(at("w1/w2/w3")));
  EXPECT_EQ(read_file(at("w1/file")), "kept");
}

TEST_F(folders_test, an_empty_folder_path_makes_nothing) {
  const auto saved = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(wjcc("", "name.txt"), std::string(1, sep) + "name.txt");
  fs::current_path(saved);
  EXPECT_EQ(entries_below_root(), 0u);
}

TEST_F(folders_test, a_file_in_the_way_is_a_failure_with_a_reason) {
  write_file(at("plain"), "not a folder");
  for (const auto& path : {at("plain"), at("plain/sub/w1/")}) {
    const auto outcome = make_folders(path);
    EXPECT_FALSE(outcome.exists) << path;
    EXPECT_FALSE(outcome.reason.empty()) << path;
  }
  EXPECT_EQ(read_file(at("plain")), "not a folder");
  EXPECT_EQ(entries_below_root(), 1u);
}

TEST_F(folders_test, a_path_longer_than_the_platform_takes_is_a_failure) {
  std::string path = at("");
  while (path.size() < 70000) path += std::string("w1") + sep;
  const auto outcome = make_folders(path);
  EXPECT_FALSE(outcome.exists);
  EXPECT_FALSE(outcome.reason.empty());
}

#ifndef _WIN32
TEST_F(folders_test, a_read_only_folder_gives_the_system_reason) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  fs::create_directory(at("ro"));
  fs::permissions(at("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  const auto outcome = make_folders(at("ro/w1/"));
  EXPECT_FALSE(outcome.exists);
  EXPECT_EQ(outcome.reason, "Permission denied");
}
#endif

}  // namespace
}  // namespace gongjv

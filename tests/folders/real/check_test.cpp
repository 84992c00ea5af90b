// The check of a tree on a real file system: exact trees, and one fault of each kind found,
// named and placed, whatever the threads and shares.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gongjv>
#include <string>
#include <vector>

#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gongjv {
namespace {

namespace fs = std::filesystem;
using kind = tree_difference_kind;

class check_test : public ::testing::Test {
 protected:
  testing::temp_folder temp_;

  tree_shape made(int layers, int per_folder, tree_files files = {}) {
    tree_shape shape{layers, per_folder, temp_.at("t/"), files};
    EXPECT_TRUE(build_tree(shape).complete);
    return shape;
  }
};

std::string counted(const tree_check& check) {
  std::string text;
  for (const auto count : check.counts) text += std::to_string(count) + " ";
  for (const auto& found : check.examples) text += "| " + found.path;
  return text;
}

TEST_F(check_test, each_fault_is_found_named_and_placed) {
  const tree_files in_last{3, false, 100, 100}, everywhere{2, true, 0, 5000},
      in_a_range{4, false, 1, 200000}, empty{3, false, 0, 0};
  const struct tree {
    const char* name;
    int layers, per_folder;
    tree_files files;
  } trees[] = {{"folders alone", 2, 3, {}},
               {"files in the last layer", 2, 3, in_last},
               {"files everywhere", 2, 2, everywhere},
               {"sizes in a range", 2, 3, in_a_range},
               {"empty files", 2, 2, empty}};
  // Each fault, done to a tree, gives one difference of its kind at its path.
  const struct fault {
    const char* name;
    bool needs_files;
    std::function<void(const std::string& root, const tree_shape&)> done;
    kind found;
    std::string path;  // below the tree's location
  } faults[] = {
      {"a file removed", true,
       [](const std::string& root, const tree_shape&) { fs::remove(root + "w2/w1/f2"); },
       kind::missing_file, "w2/w1/f2"},
      {"a file cut short", true,
       [](const std::string& root, const tree_shape&) {
         const auto size = fs::file_size(root + "w1/w2/f1");
         fs::resize_file(root + "w1/w2/f1", size > 0 ? size - 1 : 0);
         if (size == 0) std::ofstream(root + "w1/w2/f1") << "x";
       },
       kind::wrong_size, "w1/w2/f1"},
      {"a folder removed", false,
       [](const std::string& root, const tree_shape&) { fs::remove_all(root + "w2/w2"); },
       kind::missing_folder, "w2/w2/"},
      {"a file more", false,
       [](const std::string& root, const tree_shape&) {
         std::ofstream(root + "w1/w1/notes.txt") << "x";
       },
       kind::extra, "w1/w1/notes.txt"},
      {"a folder more, numbered past the last", false,
       [](const std::string& root, const tree_shape& shape) {
         fs::create_directory(root + "w2/w" + std::to_string(shape.per_folder + 1));
       },
       kind::extra, "w2/w*/"},
      {"a folder replaced by a file", false,
       [](const std::string& root, const tree_shape&) {
         fs::remove_all(root + "w1/w2");
         std::ofstream(root + "w1/w2") << "x";
       },
       kind::wrong_kind, "w1/w2/"},
#ifndef _WIN32
      {"a folder replaced by a link to a copy of it", false,
       [](const std::string& root, const tree_shape&) {
         fs::rename(root + "w2", root + "../copy");
         fs::create_directory_symlink("../copy", root + "w2");
       },
       kind::wrong_kind, "w2/"},
      {"a file replaced by a link to its copy", true,
       [](const std::string& root, const tree_shape&) {
         fs::rename(root + "w1/w1/f1", root + "../f1");
         fs::create_symlink("../../../f1", root + "w1/w1/f1");
       },
       kind::wrong_kind, "w1/w1/f1"},
#endif
  };
  for (const auto& tree : trees) {
    for (const auto& fault : faults) {
      if (fault.needs_files && tree.files.count == 0) continue;
      SCOPED_TRACE(std::string(tree.name) + ", " + fault.name);
      fs::remove_all(temp_.at());
      fs::create_directories(temp_.at());
      const auto shape = made(tree.layers, tree.per_folder, tree.files);
      const auto exact = check_tree(shape);
      EXPECT_TRUE(exact.exact()) << counted(exact);
      EXPECT_EQ(exact.folders, *tree_folders(tree.layers, tree.per_folder));

      fault.done(temp_.at("t/"), shape);
      const auto check = check_tree(shape);
      EXPECT_FALSE(check.exact());
      for (std::size_t at = 0; at < tree_difference_kinds; ++at) {
        EXPECT_EQ(check.counts[at], at == static_cast<std::size_t>(fault.found) ? 1u : 0u)
            << counted(check);
      }
      ASSERT_EQ(check.examples.size(), 1u) << counted(check);
      std::string path = fault.path;
      if (const auto star = path.find('*'); star != std::string::npos) {
        path.replace(star, 1, std::to_string(tree.per_folder + 1));
      }
      EXPECT_EQ(check.examples[0].path, temp_.at("t/" + path));
      EXPECT_EQ(check.examples[0].kind, fault.found);
    }
  }
}

// A byte changed anywhere is found at its offset, past the first chunk read too; a file cut
// short says the size it has.
TEST_F(check_test, a_changed_byte_is_found_at_its_offset) {
  const auto shape = made(1, 2, {2, false, 300000, 300000});
  const std::string file = temp_.at("t/w2/f1");
  for (const unsigned long long offset : {0ull, 65535ull, 65536ull, 299999ull}) {
    SCOPED_TRACE(offset);
    std::fstream changed(file, std::ios::in | std::ios::out | std::ios::binary);
    changed.seekg(static_cast<std::streamoff>(offset));
    const char was = static_cast<char>(changed.get());
    changed.seekp(static_cast<std::streamoff>(offset));
    changed.put(static_cast<char>(was ^ 0x20));
    changed.close();
    const auto check = check_tree(shape);
    EXPECT_EQ(check.counts[static_cast<std::size_t>(kind::wrong_content)], 1u) << counted(check);
    ASSERT_EQ(check.examples.size(), 1u) << counted(check);
    EXPECT_EQ(check.examples[0].path, file);
    EXPECT_EQ(check.examples[0].first_offset, offset);
    std::fstream back(file, std::ios::in | std::ios::out | std::ios::binary);
    back.seekp(static_cast<std::streamoff>(offset));
    back.put(was);
  }
  EXPECT_TRUE(check_tree(shape).exact());
  EXPECT_EQ(check_tree(shape).bytes, 4u * 300000);
  fs::resize_file(file, 1000);
  const auto check = check_tree(shape);
  ASSERT_EQ(check.examples.size(), 1u);
  EXPECT_EQ(check.examples[0].kind, kind::wrong_size);
  EXPECT_EQ(check.examples[0].size_found, 1000u);
  EXPECT_EQ(check.examples[0].size_due, 300000u);
}

// Many differences: the same counts and the same first ten of each kind, in the tree's order,
// at any number of threads; and four shares find each difference once between them.
TEST_F(check_test, threads_and_shares_find_the_same) {
  const auto shape = made(3, 6, {2, true, 10, 10});
  for (int top = 1; top <= 6; ++top) {
    const std::string folder = temp_.at("t/w" + std::to_string(top) + "/");
    for (int below = 1; below <= 6; ++below) {
      fs::remove(folder + "w" + std::to_string(below) + "/w3/f2");
      std::ofstream(folder + "w" + std::to_string(below) + "/extra") << "x";
    }
    std::ofstream(folder + "f1") << "not the tree's";
  }
  fs::remove_all(temp_.at("t/w4/w4"));
  std::ofstream(temp_.at("t/more")) << "x";

  const auto one = check_tree(shape, {1, {}, {}});
  EXPECT_EQ(one.counts[static_cast<std::size_t>(kind::missing_file)], 35u);
  EXPECT_EQ(one.counts[static_cast<std::size_t>(kind::extra)], 36u);
  EXPECT_EQ(one.counts[static_cast<std::size_t>(kind::wrong_size)], 6u);
  EXPECT_EQ(one.counts[static_cast<std::size_t>(kind::missing_folder)], 1u);
  ASSERT_EQ(one.examples.size(), 10u + 10 + 6 + 1);
  // By kind, then in the tree's order: a folder's files, its folders, then what is no part of
  // it, so that the location's own "more" comes last of all and is not among the first ten.
  EXPECT_EQ(one.examples[0].path, temp_.at("t/w4/w4/"));
  EXPECT_EQ(one.examples[1].path, temp_.at("t/w1/w1/w3/f2"));
  EXPECT_EQ(one.examples[2].path, temp_.at("t/w1/w2/w3/f2"));
  EXPECT_EQ(one.examples[11].path, temp_.at("t/w1/w1/extra"));
  EXPECT_EQ(one.examples[20].path, temp_.at("t/w2/w4/extra"));
  EXPECT_EQ(one.examples[21].path, temp_.at("t/w1/f1"));
  EXPECT_EQ(one.examples[21].size_found, 14u);

  for (const unsigned jobs : {2u, 8u}) {
    const auto many = check_tree(shape, {jobs, {}, {}});
    EXPECT_EQ(many.counts, one.counts) << jobs;
    EXPECT_EQ(many.folders, one.folders) << jobs;
    EXPECT_EQ(many.files, one.files) << jobs;
    ASSERT_EQ(many.examples.size(), one.examples.size()) << jobs;
    for (std::size_t at = 0; at < one.examples.size(); ++at) {
      EXPECT_EQ(many.examples[at].path, one.examples[at].path) << jobs;
    }
  }

  for (const unsigned long long count : {4ull, 7ull, 300ull}) {
    std::array<unsigned long long, tree_difference_kinds> counts{};
    unsigned long long files = 0, bytes = 0;
    for (unsigned long long index = 0; index < count; ++index) {
      const auto part =
          check_tree(shape, {static_cast<unsigned>(index % 2 + 1), {index, count}, {}});
      for (std::size_t at = 0; at < counts.size(); ++at) counts[at] += part.counts[at];
      files += part.files;
      bytes += part.bytes;
    }
    EXPECT_EQ(counts, one.counts) << count;
    EXPECT_EQ(files, one.files) << count;
    EXPECT_EQ(bytes, one.bytes) << count;
  }
}

// A path 60 folders deep with a second, empty folder beside each: more folders wait to be
// looked into than a thread holds handles, so that it lets go of some and opens them again by
// name. Each empty one misses its two folders.
TEST_F(check_test, a_deep_tree_is_checked_within_the_handles) {
  const int layers = 60;
  std::string folder = temp_.at("t/");
  for (int depth = 1; depth < layers; ++depth) {
    fs::create_directories(folder + "w2");
    folder += "w1/";
    fs::create_directories(folder);
  }
  fs::create_directories(folder + "w1");
  fs::create_directories(folder + "w2");
  for (const unsigned jobs : {1u, 4u}) {
    const auto check = check_tree({layers, 2, temp_.at("t/")}, {jobs, {}, {}});
    EXPECT_EQ(check.counts[static_cast<std::size_t>(kind::missing_folder)], 2u * (layers - 1))
        << jobs << ": " << counted(check);
    EXPECT_EQ(check.folders, 2u * layers) << jobs;
    ASSERT_FALSE(check.examples.empty());
    // The first in the tree's order is the deepest, named as a build names a deep folder.
    EXPECT_EQ(check.examples[0].path,
              temp_.at("t/w1/w1/w1/w1/w1/w1/[... 47 folders ...]/w1/w1/w1/w1/w1/w2/w1/"));
  }
}

#ifndef _WIN32
// Run as nobody: a folder that may be entered but not read (0300) and one that may not even be
// entered (0000) are named as unreadable, each with why.
TEST_F(check_test, folders_that_cannot_be_read_are_named_with_why) {
  if (geteuid() != 0) GTEST_SKIP() << "a process can take another user's identity only as root";
  const auto shape = made(2, 2);
  for (const auto& [folder, mode] : {std::pair{"t/w1", 0300}, std::pair{"t/w2", 0}}) {
    ASSERT_EQ(chown(temp_.at(folder).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(temp_.at(folder).c_str(), static_cast<mode_t>(mode)), 0);
  }
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(3);
        const auto check = check_tree(shape);
        if (check.counts[static_cast<std::size_t>(kind::unreadable)] != 2 ||
            check.examples.size() != 2) {
          std::_Exit(4);
        }
        const auto& entered = check.examples[0];
        const auto& shut = check.examples[1];
        if (entered.path != temp_.at("t/w1/") ||
            entered.reason != "it may be entered but not listed") {
          std::_Exit(5);
        }
        if (shut.path != temp_.at("t/w2/") || shut.reason != std::strerror(EACCES)) std::_Exit(6);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(check_test, the_location_itself) {
  // Missing, with the folder above it too, a file, and a tree of the location alone, which
  // holds nothing.
  for (const char* missing : {"none/", "none/deeper/"}) {
    const auto check = check_tree({2, 2, temp_.at(missing)});
    ASSERT_EQ(check.examples.size(), 1u) << missing;
    EXPECT_EQ(check.examples[0].kind, kind::missing_folder) << missing;
    EXPECT_EQ(check.examples[0].path, temp_.at(missing));
  }
  std::ofstream(temp_.at("file")) << "x";
  const auto file = check_tree({2, 2, temp_.at("file/")});
  ASSERT_EQ(file.examples.size(), 1u);
  EXPECT_EQ(file.examples[0].kind, kind::wrong_kind);
  EXPECT_EQ(file.examples[0].kind_found, "a file");
  fs::create_directory(temp_.at("alone"));
  EXPECT_TRUE(check_tree({0, 5, temp_.at("alone")}).exact());
  std::ofstream(temp_.at("alone/x")) << "x";
  const auto alone = check_tree({0, 5, temp_.at("alone")});
  ASSERT_EQ(alone.examples.size(), 1u);
  EXPECT_EQ(alone.examples[0].path, temp_.at("alone/x"));

  // Without a trailing separator the first layer lies beside it, among other names.
  tree_shape beside{1, 2, temp_.at("out"), {1, false, 5, 5}};
  ASSERT_TRUE(build_tree(beside).complete);
  std::ofstream(temp_.at("outline")) << "not the tree's business";
  EXPECT_TRUE(check_tree(beside).exact()) << counted(check_tree(beside));
  fs::create_directory(temp_.at("outw3"));
  const auto more = check_tree(beside);
  ASSERT_EQ(more.examples.size(), 1u);
  EXPECT_EQ(more.examples[0].path, temp_.at("outw3/"));

  const auto refused = check_tree({-1, 2, temp_.at()});
  EXPECT_TRUE(refused.refused);
  EXPECT_FALSE(refused.exact());
  EXPECT_EQ(refused.error, std::errc::invalid_argument);
}

}  // namespace
}  // namespace gongjv

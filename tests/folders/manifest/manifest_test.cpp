// A tree's manifest: the same file at any number of jobs and on every platform, checked by
// sha256sum itself, replaced whole, refused where it cannot be written.
#include "folders/manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gongjv>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace gongjv {
namespace {

using ::testing::HasSubstr;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Two layers of two folders, two files in each folder, sizes from 0 to 5000 bytes.
tree_shape small_tree(std::string location) {
  tree_shape shape{2, 2, std::move(location)};
  shape.files = {2, true, 0, 5000, default_tree_seed};
  return shape;
}

class manifest_test : public ::testing::Test {
 protected:
  testing::temp_folder temp_;
};

// The fixed file is the reference: every build, at every number of jobs, writes exactly it.
// Its paths start "out" as the location "t/out" puts the first layer beside it, at t/outw1.
TEST_F(manifest_test, of_a_small_tree_is_one_fixed_file_at_any_number_of_jobs) {
  const std::string expected = read_file(GONGJV_TEST_DATA_DIR "/small_tree_manifest.sha256");
  ASSERT_EQ(lines_of(expected).size(), 12u);
  for (const unsigned jobs : {1u, 8u}) {
    const std::string path = temp_.at("manifest-" + std::to_string(jobs));
    tree_options options;
    options.jobs = jobs;
    ASSERT_FALSE(write_tree_manifest(small_tree(temp_.at("t/out")), path, options)) << jobs;
    EXPECT_EQ(read_file(path), expected) << jobs << " jobs";
  }
}

// More files than the threads hash ahead of the lines written, of sizes alike and not.
TEST_F(manifest_test, many_files_keep_the_trees_order_with_any_number_of_threads) {
  tree_shape shape{2, 3, temp_.at("t/")};
  shape.files = {1500, false, 0, 300, default_tree_seed};
  ASSERT_FALSE(write_tree_manifest(shape, temp_.at("one")));
  const std::string one_thread = read_file(temp_.at("one"));
  ASSERT_EQ(lines_of(one_thread).size(), 9u * 1500);
  tree_options options;
  options.jobs = 8;
  ASSERT_FALSE(write_tree_manifest(shape, temp_.at("eight"), options));
  EXPECT_TRUE(read_file(temp_.at("eight")) == one_thread);
}

// Every file once among the shares' manifests, as M runs with --part make it once.
TEST_F(manifest_test, the_shares_manifests_together_hold_every_line_once) {
  tree_shape shape = small_tree(temp_.at("t/"));
  shape.layers = 3;
  shape.per_folder = 3;
  shape.files.in_every_folder = false;
  ASSERT_FALSE(write_tree_manifest(shape, temp_.at("whole")));
  std::vector<std::string> whole = lines_of(read_file(temp_.at("whole"))), shares;
  for (unsigned long long index = 0; index < 4; ++index) {
    tree_options options;
    options.share = {index, 4};
    ASSERT_FALSE(write_tree_manifest(shape, temp_.at("share"), options)) << index;
    const auto lines = lines_of(read_file(temp_.at("share")));
    EXPECT_FALSE(lines.empty()) << index;
    shares.insert(shares.end(), lines.begin(), lines.end());
  }
  EXPECT_EQ(whole.size(), 27u * 2);
  std::sort(whole.begin(), whole.end());
  std::sort(shares.begin(), shares.end());
  EXPECT_EQ(shares, whole);
}

TEST(manifest_line, is_written_as_sha256sum_writes_it) {
  std::array<unsigned char, 32> digest;
  for (unsigned char i = 0; i < 32; ++i) digest[i] = static_cast<unsigned char>(i * 8 + 7);
  const std::string hex = "070f171f272f373f474f575f676f777f878f979fa7afb7bfc7cfd7dfe7eff7ff";
  struct {
    std::string path, line;
  } const cases[] = {
      {"w1/w2/f3", hex + "  w1/w2/f3\n"},
      {"a\\bw1/f1", "\\" + hex + "  a\\\\bw1/f1\n"},
      {"a\nbw1/f1", "\\" + hex + "  a\\nbw1/f1\n"},
      {"a\rbw1/f1", "\\" + hex + "  a\\rbw1/f1\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(folders::manifest_line(digest, c.path), c.line);
}

TEST_F(manifest_test, is_refused_before_anything_is_written_where_it_cannot_be) {
  // The system's own reason; Windows' "path not found" has no portable name.
  struct {
    std::string path;
    std::optional<std::errc> error;
  } const cases[] = {
      {temp_.at("missing/manifest"), std::nullopt},
      {temp_.at(), std::errc::is_a_directory},
  };
  for (const auto& c : cases) {
    for (const std::error_code error :
         {manifest_writable(c.path), write_tree_manifest(small_tree(temp_.at("t/")), c.path)}) {
      EXPECT_TRUE(error) << c.path;
      if (c.error) {
        EXPECT_EQ(error, *c.error) << c.path;
      }
    }
  }
  EXPECT_FALSE(manifest_writable("-"));
  EXPECT_FALSE(manifest_writable(temp_.at("new")));
  EXPECT_TRUE(temp_.contents().empty()) << "the check left something behind";

  tree_options options;
  options.share = {4, 4};
  EXPECT_EQ(write_tree_manifest(small_tree(temp_.at("t/")), temp_.at("m"), options),
            std::errc::invalid_argument);
}

#ifndef _WIN32
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(manifest_test, sha256sum_accepts_a_copy_of_the_tree_and_finds_a_changed_byte) {
  const std::string manifest = temp_.at("manifest.sha256");
  ASSERT_FALSE(write_tree_manifest(small_tree(temp_.at("made/")), manifest));
  ASSERT_TRUE(build_tree(small_tree(temp_.at("made/"))).complete);
  ASSERT_EQ(run("cp -a '" + temp_.at("made") + "' '" + temp_.at("copy") + "'"), 0);
  const std::string check = "cd '" + temp_.at("copy") + "' && sha256sum -c --strict '" + manifest +
                            "' >'" + temp_.at("said") + "' 2>&1";
  EXPECT_EQ(run(check), 0) << read_file(temp_.at("said"));

  // A byte in the middle of a file that has one.
  std::string changed = "w2/w1/f1";
  ASSERT_GT(std::filesystem::file_size(temp_.at("copy/" + changed)), 100u);
  std::fstream file(temp_.at("copy/" + changed), std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(100);
  const char byte = static_cast<char>(file.get() ^ 1);
  file.seekp(100);
  file.put(byte);
  file.close();
  EXPECT_EQ(run(check), 1);
  EXPECT_THAT(read_file(temp_.at("said")), HasSubstr(changed + ": FAILED"));
}

// A backslash in the location's last name reaches the paths: sha256sum's escaped form.
TEST_F(manifest_test, sha256sum_reads_the_escaped_paths) {
  const std::string manifest = temp_.at("manifest.sha256");
  ASSERT_FALSE(write_tree_manifest(small_tree(temp_.at("made/a\\b")), manifest));
  ASSERT_TRUE(build_tree(small_tree(temp_.at("made/a\\b"))).complete);
  const std::string text = read_file(manifest);
  ASSERT_EQ(text[0], '\\');
  ASSERT_THAT(text, HasSubstr("  a\\\\bw1/f1\n"));
  EXPECT_EQ(
      run("cd '" + temp_.at("made") + "' && sha256sum -c --strict --quiet '" + manifest + "'"), 0);
}

// A new file takes the name: a hard link to the old one keeps what it held.
TEST_F(manifest_test, replaces_the_file_it_is_written_to) {
  const std::string manifest = temp_.at("manifest"), link = temp_.at("old");
  std::ofstream(manifest) << "old content\n";
  std::filesystem::create_hard_link(manifest, link);
  ASSERT_FALSE(write_tree_manifest(small_tree(temp_.at("t/")), manifest));
  EXPECT_EQ(lines_of(read_file(manifest)).size(), 12u);
  EXPECT_EQ(read_file(link), "old content\n");
}

TEST_F(manifest_test, a_device_is_written_through_and_its_failure_told) {
  EXPECT_FALSE(manifest_writable("/dev/full"));
  EXPECT_EQ(write_tree_manifest(small_tree(temp_.at("t/")), "/dev/full"),
            std::errc::no_space_on_device);
}
#endif

}  // namespace
}  // namespace gongjv

// An encrypt onto a small real file system that cannot take it: the full disk is named as the
// reason, the old output keeps its bytes, and no temporary file is left. Making and mounting
// the file system needs root; the tests skip otherwise.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "fault_injection/programs.h"

namespace gongjv::testing {
namespace {

struct capacity_case {
  const char* name;
  const char* make;    // shell commands that mount a small file system on the folder "small";
                       // $image names a file outside the scratch folder
  const char* faults;  // GONGJV_FAULTS, or empty
  std::size_t input_size;
  std::string message;
};
void PrintTo(const capacity_case& c, std::ostream* out) {
  *out << c.name;
}

class small_file_system : public programs_in_a_folder,
                          public ::testing::WithParamInterface<capacity_case> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can mount a file system";
    std::filesystem::create_directory(path("small"));
    const std::string command = "cd '" + work.at() + "' && image='" + records.at("image") +
                                "' && { " + GetParam().make + "; }";
    mounted = std::system(command.c_str()) == 0;
    if (!mounted) GTEST_SKIP() << "cannot mount here: " << GetParam().make;
  }
  void TearDown() override {
    if (mounted) ::umount2(path("small").c_str(), MNT_DETACH);
  }

  // The names on the small file system, leaving out the folder ext4 makes for itself.
  std::set<std::string> small_names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path("small"))) {
      if (entry.path().filename() != "lost+found") found.insert(entry.path().filename());
    }
    return found;
  }

  bool mounted = false;
};

TEST_P(small_file_system, refuses_an_output_that_does_not_fit_and_keeps_the_old_one) {
  const capacity_case& c = GetParam();
  write("in", std::string(c.input_size, 'i'));
  const std::string old_output(100, 'o');
  write("small/out", old_output);
  auto run = this->run(jami_program, {"encrypt", "in", "small/out"}, c.faults);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.standard_error, c.message);
  EXPECT_EQ(read("small/out"), old_output);
  EXPECT_EQ(small_names(), std::set<std::string>{"out"});
}

const std::string full = "无法写入输出文件: small/out: No space left on device\n";

INSTANTIATE_TEST_SUITE_P(
    fault_injection, small_file_system,
    ::testing::Values(
        capacity_case{"tmpfs", "mount -t tmpfs -o size=1m tmpfs small", "", 2 << 20, full},
        capacity_case{"tmpfs_with_a_named_temporary_file", "mount -t tmpfs -o size=1m tmpfs small",
                      "openat:EOPNOTSUPP:0:1", 2 << 20, full},
        capacity_case{"ext4",
                      "truncate -s 4M \"$image\" && mkfs.ext4 -q -F \"$image\" && "
                      "mount -o loop \"$image\" small",
                      "", 8 << 20, full},
        // The root folder and the old output take both inodes: the new file finds none.
        capacity_case{"tmpfs_without_a_free_inode",
                      "mount -t tmpfs -o size=1m,nr_inodes=2 tmpfs small", "", 1 << 10,
                      "无法打开输出文件: small/out: its folder cannot take the new file that "
                      "replaces it (an output is replaced whole, never written in place): No space "
                      "left on device\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gongjv::testing

// Places that refuse new folders though the free inodes say there is room: a read-only mount, a
// folder the user may not write in, /proc. A dry run says what the run then says, in the same
// words and with the same status, and makes nothing; where nothing is to be made it is content.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "wenjian_runs.h"

namespace gongjv {
namespace {

using testing::command_line_test;

enum class place {
  read_only_mount,  // box/ bound onto itself read-only
  unwritable,       // box/ and box/t/w2/ at mode 0555, for a user other than root
  proc,
};

struct refusing_place {
  const char* name;
  place where;
  std::vector<std::string> tree;  // layers, folders in each, location
  std::string said;               // after "wenjian: "; nothing when there is nothing to make
};
void PrintTo(const refusing_place& c, std::ostream* out) {
  *out << c.name;
}

// The mount lives in a mount namespace of the test process's own, which the programs it starts
// share, and goes with the test.
class read_only_bind {
 public:
  explicit read_only_bind(const std::string& folder) : folder_(folder) {
    bound_ = ::unshare(CLONE_NEWNS) == 0 &&
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
    mounted_ = bound_ && ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                 nullptr) == 0;
  }
  ~read_only_bind() {
    if (bound_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  read_only_bind(const read_only_bind&) = delete;
  read_only_bind& operator=(const read_only_bind&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool bound_ = false, mounted_ = false;
};

// box/t/ holds a 2 x 2 tree but for t/w2/w1/.
class dry_run_in_a_refusing_place : public command_line_test,
                                    public ::testing::WithParamInterface<refusing_place> {
 protected:
  void SetUp() override {
    command_line_test::SetUp();
    ASSERT_EQ(wenjian({"2", "2", "box/t/"}).status, 0);
    std::filesystem::remove(path("box/t/w2/w1"));
  }
  // So that the scratch folder can be removed by a user other than root.
  void TearDown() override {
    for (const char* folder : {"box", "box/t/w2"}) ::chmod(path(folder).c_str(), 0755);
  }

  // Root may write anywhere: the programs then run as nobody, and box/ becomes nobody's.
  void make_unwritable() {
    if (::geteuid() == 0) {
      if (testing::on_path("setpriv").empty()) {
        GTEST_SKIP() << "setpriv (Debian package util-linux) is missing";
      }
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path("box"))) {
        ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
      }
      ASSERT_EQ(::chown(path("box").c_str(), 65534, 65534), 0);
      as_nobody_ = true;
    }
    for (const char* folder : {"box", "box/t/w2"}) {
      ASSERT_EQ(::chmod(path(folder).c_str(), 0555), 0);
    }
  }

  testing::finished wenjian_here(std::vector<std::string> arguments) {
    if (!as_nobody_) return wenjian(arguments);
    const std::vector<std::string> nobody = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                             testing::wenjian_program};
    arguments.insert(arguments.begin(), nobody.begin(), nobody.end());
    return run(testing::on_path("setpriv"), arguments);
  }

  bool as_nobody_ = false;
};

TEST_P(dry_run_in_a_refusing_place, says_what_the_run_says) {
  const refusing_place& c = GetParam();
  std::optional<read_only_bind> mount;
  switch (c.where) {
    case place::read_only_mount:
      mount.emplace(path("box"));
      if (!mount->mounted()) GTEST_SKIP() << "a read-only bind mount can be made only as root";
      break;
    case place::unwritable:
      make_unwritable();
      if (IsSkipped() || HasFatalFailure()) return;
      break;
    case place::proc:
      if (!std::filesystem::exists("/proc/self")) GTEST_SKIP() << "no /proc here";
      break;
  }
  const auto before = names();
  std::vector<std::string> dry_run = {"--dry-run"};
  dry_run.insert(dry_run.end(), c.tree.begin(), c.tree.end());
  const auto dry = wenjian_here(dry_run);
  const std::string said = c.said.empty() ? "" : "wenjian: " + c.said + "\n";
  EXPECT_EQ(dry.standard_error, said);
  EXPECT_EQ(dry.status, c.said.empty() ? 0 : 1);
  EXPECT_EQ(names(), before);
  const auto run = wenjian_here(c.tree);
  EXPECT_EQ(run.standard_error, said);
  EXPECT_EQ(run.status, dry.status);
}

INSTANTIATE_TEST_SUITE_P(
    places, dry_run_in_a_refusing_place,
    ::testing::Values(
        // clang-format off
refusing_place{"read_only_tree_half_there", place::read_only_mount, {"2", "2", "box/t/"}, "cannot make box/t/w2/w1/: Read-only file system"},
refusing_place{"read_only_location_missing", place::read_only_mount, {"2", "2", "box/new/deeper/"}, "cannot make box/new/: Read-only file system"},
refusing_place{"read_only_tree_all_there", place::read_only_mount, {"1", "2", "box/t/"}, ""},
refusing_place{"unwritable_tree_half_there", place::unwritable, {"2", "2", "box/t/"}, "cannot make box/t/w2/w1/: Permission denied"},
refusing_place{"unwritable_location_missing", place::unwritable, {"0", "0", "box/new/"}, "cannot make box/new/: Permission denied"},
refusing_place{"unwritable_tree_all_there", place::unwritable, {"1", "2", "box/t/"}, ""},
refusing_place{"proc_location", place::proc, {"0", "0", "/proc/new/"}, "cannot make /proc/new/: No such file or directory"},
refusing_place{"proc_location_deeper", place::proc, {"2", "2", "/proc/new/deeper/"}, "cannot make /proc/new/: No such file or directory"},
refusing_place{"proc_tree", place::proc, {"1", "2", "/proc/"}, "cannot make /proc/w1/: No such file or directory"}  // clang-format on
        ),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gongjv

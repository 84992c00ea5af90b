// Stream names as file paths: the descriptor the process holds is read or written as it stands,
// and no name that leads to one is ever replaced.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <gongjv>
#include <ostream>
#include <set>
#include <string>

#include "jami/files/file_functions.h"

namespace gongjv::testing {
namespace {

namespace fs = std::filesystem;

// Runs body in a child process and gives its exit status, so that the child may rearrange its
// descriptors freely.
template <typename Body>
int in_child(Body body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Puts a file opened with flags on descriptor fd of this (child) process.
void open_on(int fd, const std::string& path, int flags) {
  const int opened = ::open(path.c_str(), flags, 0644);
  if (opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

ino_t inode_of(const std::string& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_ino;
}

constexpr char plain[] = "hello";

struct stream_case {
  const char* name;
  int descriptor;      // that the log is opened on
  const char* output;  // a stream name, or a name in the folder that links to one
};
void PrintTo(const stream_case& c, std::ostream* out) {
  *out << c.name;
}

class stream_output : public file_functions, public ::testing::WithParamInterface<stream_case> {
 protected:
  void SetUp() override {
    write("sealed", jami::encryptFiveTimes(plain));
    fs::create_symlink("/dev/stdout", path("to_stdout"));
    fs::create_symlink("to_stdout", path("to_to_stdout"));
    fs::create_symlink("/proc/self/fd", path("descriptors"));
  }
};

// The shell's `>> log`: what the log held stays, the plain text follows, the file is the same.
TEST_P(stream_output, appends_to_the_file_the_descriptor_holds_and_replaces_nothing) {
  const stream_case& c = GetParam();
  write("log", "keep me\n");
  const ino_t log_inode = inode_of(path("log"));
  std::string output = c.output[0] == '/' ? c.output : path(c.output);
  const int status = in_child([&] {
    open_on(c.descriptor, path("log"), O_WRONLY | O_APPEND);
    return jami::decryptFile(path("sealed"), output) ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read("log"), std::string("keep me\n") + plain);
  EXPECT_EQ(inode_of(path("log")), log_inode);
  EXPECT_TRUE(fs::is_symlink(path("to_stdout")));
  EXPECT_EQ(folder.contents(),
            (std::set<std::string>{"sealed", "log", "to_stdout", "descriptors/", "to_to_stdout"}));
}

INSTANTIATE_TEST_SUITE_P(
    jami_files, stream_output,
    ::testing::Values(stream_case{"dev_stdout", 1, "/dev/stdout"},
                      stream_case{"dev_stderr", 2, "/dev/stderr"},
                      stream_case{"dev_fd", 5, "/dev/fd/5"},
                      stream_case{"proc_self_fd", 5, "/proc/self/fd/5"},
                      stream_case{"link_to_dev_stdout", 1, "to_stdout"},
                      stream_case{"chain_of_links_to_dev_stdout", 1, "to_to_stdout"},
                      stream_case{"through_a_linked_descriptor_folder", 6, "descriptors/6"}),
    [](const auto& info) { return std::string(info.param.name); });

// The shell's `{ echo before; jami ...; echo after; } > log`: the bytes go where the shared
// offset stands, between what the others wrote.
TEST_F(file_functions, a_stream_is_written_where_it_stands_between_other_writes) {
  write("sealed", jami::encryptFiveTimes(plain));
  const int status = in_child([&] {
    open_on(1, path("log"), O_WRONLY | O_CREAT | O_TRUNC);
    const bool decrypted = ::write(1, "before\n", 7) == 7 &&
                           jami::decryptFile(path("sealed"), "/dev/stdout") &&
                           ::write(1, "after\n", 6) == 6;
    return decrypted ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read("log"), std::string("before\n") + plain + "after\n");
}

TEST_F(file_functions, standard_input_is_read_from_the_descriptor) {
  write("sealed", jami::encryptFiveTimes(plain));
  for (const char* input : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
    const int status = in_child([&] {
      open_on(0, path("sealed"), O_RDONLY);
      return jami::decryptFile(input, path("opened")) ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << input;
    EXPECT_EQ(read("opened"), plain) << input;
  }
}

// A stream whose descriptor is closed, or open the other way only, is refused by name; nothing
// is created in its place. With standard output closed, the input is opened on descriptor 1 and
// closed again before the output is looked at: that must not turn /dev/stdout into a file name.
struct unusable_case {
  const char* name;
  bool decrypting_from_stream;
  const char* stream;
  int descriptor;
  int opened_as;  // -1: closed
  std::string message;
};
void PrintTo(const unusable_case& c, std::ostream* out) {
  *out << c.name;
}

class unusable_stream : public file_functions,
                        public ::testing::WithParamInterface<unusable_case> {};

// Gives this (child) process a /dev where a name wrongly replaced harms nothing: as root, a
// mount namespace of its own whose /dev is a fresh folder holding the stream links, as the
// system's does. Any other user may not replace anything in /dev. False when root cannot have
// such a namespace.
bool private_dev() {
  if (::geteuid() != 0) return true;
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", "/dev", "tmpfs", 0, nullptr) == 0 &&
         ::symlink("/proc/self/fd", "/dev/fd") == 0 &&
         ::symlink("/proc/self/fd/0", "/dev/stdin") == 0 &&
         ::symlink("/proc/self/fd/1", "/dev/stdout") == 0 &&
         ::symlink("/proc/self/fd/2", "/dev/stderr") == 0;
}

// Whether /dev still holds what private_dev put there, and nothing else.
bool private_dev_unchanged() {
  if (::geteuid() != 0) return true;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator("/dev")) {
    names.insert(entry.path().filename().string());
  }
  return names == std::set<std::string>{"fd", "stdin", "stdout", "stderr"} &&
         fs::read_symlink("/dev/stdout") == "/proc/self/fd/1" &&
         fs::read_symlink("/dev/stdin") == "/proc/self/fd/0";
}

TEST_P(unusable_stream, is_refused_with_the_reason_and_nothing_is_replaced) {
  const unusable_case& c = GetParam();
  write("sealed", jami::encryptFiveTimes(plain));
  constexpr int no_private_dev = 77, dev_changed = 4;
  const int status = in_child([&] {
    open_on(2, path("errors"), O_WRONLY | O_CREAT | O_TRUNC);
    if (c.opened_as < 0) {
      ::close(c.descriptor);
    } else {
      open_on(c.descriptor, "/dev/null", c.opened_as);
    }
    if (!private_dev()) return no_private_dev;
    const bool done = c.decrypting_from_stream ? jami::decryptFile(c.stream, path("opened"))
                                               : jami::decryptFile(path("sealed"), c.stream);
    if (!private_dev_unchanged()) return dev_changed;
    return done ? 0 : 1;
  });
  if (status == no_private_dev) GTEST_SKIP() << "root needs a mount namespace of its own";
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(is_report(read("errors"), c.message, c.stream, std::errc::bad_file_descriptor));
  EXPECT_EQ(folder.contents(), (std::set<std::string>{"sealed", "errors"}));
}

INSTANTIATE_TEST_SUITE_P(
    jami_files, unusable_stream,
    ::testing::Values(
        unusable_case{"closed_standard_output", false, "/dev/stdout", 1, -1, "无法打开输出文件: "},
        unusable_case{"read_only_standard_output", false, "/dev/stdout", 1, O_RDONLY,
                      "无法打开输出文件: "},
        unusable_case{"closed_descriptor", false, "/dev/fd/7", 7, -1, "无法打开输出文件: "},
        unusable_case{"closed_standard_input", true, "/dev/stdin", 0, -1, "无法打开输入文件: "},
        unusable_case{"write_only_standard_input", true, "/dev/stdin", 0, O_WRONLY,
                      "无法打开输入文件: "}),
    [](const auto& info) { return std::string(info.param.name); });

// Open flags of fd, or -1 when it is closed.
int access_mode(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags < 0 ? -1 : flags & O_ACCMODE;
}

TEST(standard_streams, closed_ones_are_taken_by_the_null_device_the_way_that_fails) {
  const int status = in_child([] {
    ::close(0);
    ::close(1);
    ::close(2);
    secure_standard_streams();
    char byte = 0;
    const bool taken =
        access_mode(0) == O_WRONLY && access_mode(1) == O_RDONLY && access_mode(2) == O_RDONLY;
    const bool failing = ::read(0, &byte, 1) < 0 && errno == EBADF && ::write(1, "x", 1) < 0 &&
                         errno == EBADF && ::write(2, "x", 1) < 0 && errno == EBADF;
    const int next = ::open("/dev/null", O_RDONLY);
    return taken && failing && next > 2 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(file_functions, open_standard_streams_are_left_as_they_are) {
  write("in", "");
  const ino_t out_inode = inode_of(path("in"));
  const int status = in_child([&] {
    open_on(0, path("in"), O_RDONLY);
    open_on(1, path("in"), O_WRONLY);
    open_on(2, path("in"), O_RDWR);
    secure_standard_streams();
    struct stat status {};
    for (int fd = 0; fd < 3; ++fd) {
      if (::fstat(fd, &status) != 0 || status.st_ino != out_inode) return 1;
    }
    return access_mode(0) == O_RDONLY && access_mode(1) == O_WRONLY && access_mode(2) == O_RDWR ? 0
                                                                                                : 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace gongjv::testing

#endif

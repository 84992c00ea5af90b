// What only a POSIX system can show: devices, pipes, permission bits, links, resource limits.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gongjv>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "jami/file_verification.h"
#include "jami/files/file_functions.h"

namespace gongjv::testing {
namespace {

namespace fs = std::filesystem;

// text as a regular expression that matches exactly it.
std::string literally(std::string_view text) {
  return std::regex_replace(std::string(text), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

mode_t permission_bits(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// The end of a death test's child: status 0 when the call succeeded, 3 when it failed.
[[noreturn]] void exit_with(bool succeeded) {
  std::exit(succeeded ? 0 : 3);
}

void limit_file_size(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Root passes every permission check; a child that runs as nobody meets them as a user would.
void become_unprivileged() {
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(99);
}

TEST_F(file_functions, a_full_device_as_output_is_a_write_failure) {
  write("plain", "bytes that find no room");
  auto written = printed([&] { return jami::encryptFile(path("plain"), "/dev/full"); });
  EXPECT_FALSE(written.result);
  EXPECT_EQ(written.standard_error, "无法写入输出文件: /dev/full: No space left on device\n");
  EXPECT_EQ(written.standard_output, "");
}

TEST_F(file_functions, a_device_that_takes_everything_is_written_directly) {
  write("plain", "gone");
  EXPECT_TRUE(jami::encryptFile(path("plain"), "/dev/null"));
  EXPECT_EQ(folder.contents(), std::set<std::string>{"plain"});
}

TEST_F(file_functions, a_read_only_output_folder_refuses_the_output) {
  write("plain", "plain");
  // The input stays readable to the unprivileged child.
  fs::permissions(folder.at(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  folder.make_read_only_folder("locked");
  const std::string output = path("locked/out");
  EXPECT_EXIT(
      {
        become_unprivileged();
        exit_with(jami::encryptFile(path("plain"), output));
      },
      ::testing::ExitedWithCode(3),
      "^" + literally("无法打开输出文件: " + output + ": Permission denied") + "\n$");
  EXPECT_TRUE(fs::is_empty(path("locked")));
}

TEST_F(file_functions, a_read_only_output_file_is_not_replaced) {
  write("plain", "plain");
  write("out", "kept");
  fs::permissions(folder.at(), fs::perms::owner_all | fs::perms::others_all);
  fs::permissions(path("out"), fs::perms::owner_read | fs::perms::others_read);
  const std::string output = path("out");
  EXPECT_EXIT(
      {
        become_unprivileged();
        exit_with(jami::encryptFile(path("plain"), output));
      },
      ::testing::ExitedWithCode(3),
      "^" + literally("无法打开输出文件: " + output + ": Permission denied") + "\n$");
  EXPECT_EQ(read("out"), "kept");
  EXPECT_EQ(folder.contents(), (std::set<std::string>{"plain", "out"}));
}

// A file size limit makes the write fail half way: the old output must survive it whole.
TEST_F(file_functions, a_failed_write_leaves_the_old_output_and_no_stray_file) {
  write("plain", std::string(64 * 1024, 'p'));
  write("out", "old output");
  const std::string output = path("out");
  EXPECT_EXIT(
      {
        limit_file_size(4096);
        exit_with(jami::encryptFile(path("plain"), output));
      },
      ::testing::ExitedWithCode(3),
      "^" + literally("无法写入输出文件: " + output + ": File too large") + "\n$");
  EXPECT_EQ(read("out"), "old output");
  EXPECT_EQ(folder.contents(), (std::set<std::string>{"plain", "out"}));
}

TEST_F(file_functions, an_existing_output_keeps_its_permission_bits) {
  write("plain", "plain");
  write("out", "old");
  ::chmod(path("out").c_str(), 0640);
  ASSERT_TRUE(encrypt("plain", "out").result);
  EXPECT_EQ(permission_bits(path("out")), 0640u);

  mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(encrypt("plain", "new").result);
  EXPECT_EQ(permission_bits(path("new")), 0666u & ~mask);
}

#ifdef __linux__
// An access ACL as the system keeps it: version 2, then (tag, permissions, id) entries: the owner
// rw, user nobody r, the group r, the mask r, others nothing.
std::string access_acl() {
  std::string acl;
  const auto add = [&acl](std::uint32_t value, int bytes) {
    for (int at = 0; at < bytes; ++at) acl.push_back(static_cast<char>(value >> (8 * at)));
  };
  add(2, 4);
  for (const auto& [tag, permissions, id] :
       {std::tuple{0x01u, 6u, ~0u}, std::tuple{0x02u, 4u, 65534u}, std::tuple{0x04u, 4u, ~0u},
        std::tuple{0x10u, 4u, ~0u}, std::tuple{0x20u, 0u, ~0u}}) {
    add(tag, 2);
    add(permissions, 2);
    add(id, 4);
  }
  return acl;
}

std::string attribute(const std::string& path, const char* name) {
  std::string value(256, '\0');
  const ssize_t length = ::getxattr(path.c_str(), name, value.data(), value.size());
  value.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return value;
}

// As cp -a keeps them: the user's extended attributes and the ACL stay with the replaced file.
TEST_F(file_functions, a_replaced_file_keeps_its_extended_attributes_and_acl) {
  write("plain", "plain");
  write("out", "old");
  const std::string acl = access_acl();
  if (::setxattr(path("out").c_str(), "user.tag", "kept", 4, 0) != 0 ||
      ::setxattr(path("out").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes or ACLs";
  }
  const auto encrypted = encrypt("plain", "out");
  ASSERT_TRUE(encrypted.result) << encrypted.standard_error;
  EXPECT_EQ(encrypted.standard_error, "");
  EXPECT_EQ(read("out"), jami::encryptFiveTimes("plain"));
  EXPECT_EQ(attribute(path("out"), "user.tag"), "kept");
  EXPECT_EQ(attribute(path("out"), "system.posix_acl_access"), acl);
}
#endif

TEST_F(file_functions, an_output_that_is_a_link_writes_the_file_it_points_to) {
  write("plain", "plain");
  write("target", "old");
  fs::create_symlink("target", path("link"));
  ASSERT_TRUE(encrypt("plain", "link").result);
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(read("target"), jami::encryptFiveTimes("plain"));
}

TEST_F(file_functions, a_file_that_may_not_be_read_is_unreadable_not_damaged) {
  write("sealed", jami::encryptFiveTimes("x"));
  fs::permissions(path("sealed"), fs::perms::owner_write);
  const std::string sealed = path("sealed");
  EXPECT_EXIT(
      {
        become_unprivileged();
        auto verification = detail::verify_encrypted_file(sealed);
        exit_with(verification.verdict == detail::file_verdict::unreadable &&
                  verification.reason == "Permission denied" &&
                  !jami::isEncryptedFileValid(sealed));
      },
      ::testing::ExitedWithCode(0), "");
}

// Run as root over another user's file, the new content stays that user's, and a setuid or
// setgid bit is not handed to content it was never meant for.
TEST_F(file_functions, a_replaced_file_keeps_its_owner_and_group_but_no_setuid_or_setgid) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  write("plain", "plain");
  write("out", "old");
  ASSERT_EQ(::chown(path("out").c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(path("out").c_str(), 06751), 0);
  ASSERT_TRUE(encrypt("plain", "out").result);
  struct stat status {};
  ASSERT_EQ(::stat(path("out").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 1234u);
  EXPECT_EQ(status.st_gid, 5678u);
  EXPECT_EQ(status.st_mode & 07777, 0751u);
  EXPECT_EQ(read("out"), jami::encryptFiveTimes("plain"));
}

// Who may not give a file away still drops setuid and setgid, and keeps the group it is in.
TEST_F(file_functions, a_replaced_file_of_ones_own_drops_setuid_and_setgid) {
  write("plain", "plain");
  write("out", "old");
  fs::permissions(folder.at(), fs::perms::all);
  fs::permissions(path("plain"), fs::perms::all);
  const std::string plain = path("plain"), output = path("out");
  EXPECT_EXIT(
      {
        become_unprivileged();
        ::unlink(output.c_str());
        std::ofstream(output) << "old";
        ::chmod(output.c_str(), 06770);
        const bool encrypted = jami::encryptFile(plain, output);
        struct stat status {};
        ::stat(output.c_str(), &status);
        exit_with(encrypted && (status.st_mode & 07777) == 0770 && status.st_uid == ::getuid());
      },
      ::testing::ExitedWithCode(0), "");
}

// A link made with a relative target names a file beside the link, wherever the program runs.
TEST_F(file_functions, a_dangling_link_gets_its_target_made_beside_it) {
  write("plain", "plain");
  fs::create_directories(path("links"));
  fs::create_directories(path("data"));
  fs::create_symlink("../data/target", path("links/out"));
  fs::create_symlink("out", path("links/to_out"));
  const auto previous = fs::current_path();
  fs::current_path(path("data"));
  auto encrypted = printed([&] { return jami::encryptFile(path("plain"), path("links/to_out")); });
  fs::current_path(previous);
  ASSERT_TRUE(encrypted.result) << encrypted.standard_error;
  EXPECT_EQ(read("data/target"), jami::encryptFiveTimes("plain"));
  EXPECT_TRUE(fs::is_symlink(path("links/out")));
  EXPECT_TRUE(fs::is_symlink(path("links/to_out")));
  EXPECT_EQ(folder.contents(), (std::set<std::string>{"plain", "links/", "links/out",
                                                      "links/to_out", "data/", "data/target"}));
}

TEST_F(file_functions, a_loop_of_links_is_refused_as_one) {
  write("plain", "plain");
  fs::create_symlink("b", path("a"));
  fs::create_symlink("a", path("b"));
  auto encrypted = encrypt("plain", "a");
  EXPECT_FALSE(encrypted.result);
  EXPECT_TRUE(is_report(encrypted.standard_error, "无法打开输出文件: ", path("a"),
                        std::errc::too_many_symbolic_link_levels));
  std::set<std::string> names;  // by hand: the folder's own listing follows links
  for (const auto& entry : fs::directory_iterator(folder.at())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"plain", "a", "b"}));
}

// The path gets new content as an in-place editor gives it: a hard link keeps the old one.
TEST_F(file_functions, a_hard_link_to_the_output_keeps_the_old_content) {
  write("plain", "plain");
  write("out", "old");
  fs::create_hard_link(path("out"), path("other_name"));
  ASSERT_TRUE(encrypt("plain", "out").result);
  EXPECT_EQ(read("out"), jami::encryptFiveTimes("plain"));
  EXPECT_EQ(read("other_name"), "old");
}

// What a run killed between naming its temporary file and renaming it leaves beside the output:
// removed by the next run in that folder, and nothing that merely looks like it.
struct planted_file {
  const char* name;
  std::string file_name;
  enum { leftover, empty, folder, link, second_link, locked, other_users } form;
  bool removed;
};
void PrintTo(const planted_file& c, std::ostream* out) {
  *out << c.name;
}

class planted_beside_the_output : public file_functions,
                                  public ::testing::WithParamInterface<planted_file> {};

const std::string left_name = ".jami-0123456789abcdef.tmp";

TEST_P(planted_beside_the_output, is_removed_only_when_a_killed_run_left_it) {
  const planted_file& c = GetParam();
  if (c.form == planted_file::other_users && ::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a file to another user";
  }
  const std::string planted = path(c.file_name);
  switch (c.form) {
    case planted_file::folder:
      fs::create_directory(planted);
      break;
    case planted_file::link:
      write("target", "kept");
      fs::create_symlink("target", planted);
      break;
    case planted_file::empty:
      write(c.file_name, "");
      break;
    default:
      write(c.file_name, "half an envelope");
  }
  if (c.form == planted_file::second_link) fs::create_hard_link(planted, path("kept_elsewhere"));
  if (c.form == planted_file::other_users) {
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
  }
  // A live run holds its temporary file locked for as long as it lives.
  const int held = c.form == planted_file::locked ? ::open(planted.c_str(), O_RDONLY) : -1;
  if (held >= 0) {
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
  }

  write("plain", "plain");
  write("out", "old");
  ASSERT_TRUE(encrypt("plain", "out").result);
  EXPECT_EQ(read("out"), jami::encryptFiveTimes("plain"));
  EXPECT_EQ(fs::exists(fs::symlink_status(planted)), !c.removed);
  if (c.form == planted_file::link) {
    EXPECT_EQ(read("target"), "kept");
  }
  if (held >= 0) ::close(held);
}

INSTANTIATE_TEST_SUITE_P(
    kill_9_leftovers, planted_beside_the_output,
    ::testing::Values(
        // clang-format off
planted_file{"left_by_a_killed_run", left_name, planted_file::leftover, true},
planted_file{"upper_case_digits", ".jami-0123456789ABCDEF.tmp", planted_file::leftover, false},
planted_file{"one_digit_more", ".jami-0123456789abcdef0.tmp", planted_file::leftover, false},
planted_file{"no_hex_digit", ".jami-0123456789abcdeg.tmp", planted_file::leftover, false},
planted_file{"another_ending", left_name + "~", planted_file::leftover, false},
planted_file{"no_leading_dot", left_name.substr(1), planted_file::leftover, false},
planted_file{"empty", left_name, planted_file::empty, false},
planted_file{"a_folder", left_name, planted_file::folder, false},
planted_file{"a_symbolic_link", left_name, planted_file::link, false},
planted_file{"with_a_second_name", left_name, planted_file::second_link, false},
planted_file{"locked_by_a_live_run", left_name, planted_file::locked, false},
planted_file{"another_users", left_name, planted_file::other_users, false}
        // clang-format on
        ),
    [](const auto& info) { return std::string(info.param.name); });

// Each call makes its own temporary name; calls in parallel share no state that could clash.
TEST_F(file_functions, calls_from_several_threads_at_once_each_write_their_own_output) {
  constexpr int threads = 8, files_each = 40;
  std::set<std::string> expected;
  for (int t = 0; t < threads; ++t) {
    for (int f = 0; f < files_each; ++f) {
      const std::string name = std::to_string(t) + "_" + std::to_string(f);
      write("plain" + name, name);
      expected.insert("plain" + name);
      expected.insert("sealed" + name);
    }
  }
  std::vector<std::thread> workers;
  std::atomic<int> failures{0};
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int f = 0; f < files_each; ++f) {
        const std::string name = std::to_string(t) + "_" + std::to_string(f);
        if (!jami::encryptFile(path("plain" + name), path("sealed" + name))) ++failures;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(folder.contents(), expected);
  for (int t = 0; t < threads; ++t) {
    const std::string name = std::to_string(t) + "_" + std::to_string(files_each - 1);
    EXPECT_EQ(read("sealed" + name), jami::encryptFiveTimes(name));
  }
}

TEST_F(file_functions, a_pipe_as_input_is_read_to_its_end) {
  std::string plain(200 * 1024 + 3, 'q');
  plain[777] = '\0';
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(path("pipe"), std::ios::binary) << plain; });
  auto printed = encrypt("pipe", "sealed");
  writer.join();
  ASSERT_TRUE(printed.result) << printed.standard_error;
  EXPECT_TRUE(jami::decryptFiveTimes(read("sealed")) == plain);
}

#ifdef __linux__
TEST_F(file_functions, an_input_that_fails_while_read_is_reported_not_encrypted) {
  // Reading a process's own memory from address 0 fails: that page is never mapped.
  auto failed = printed([&] { return jami::encryptFile("/proc/self/mem", path("out")); });
  EXPECT_FALSE(failed.result);
  EXPECT_EQ(failed.standard_error, "无法读取输入文件: /proc/self/mem: Input/output error\n");
  EXPECT_FALSE(exists("out"));
}

// A sparse file far larger than any address space: holding it whole cannot be done, which the
// file functions report with the limit it passes.
TEST_F(file_functions, a_file_too_large_to_hold_is_reported_with_the_limit) {
  const std::string huge = "/dev/shm/gongjv-huge-" + std::to_string(::getpid());
  { std::ofstream create(huge); }
  std::error_code error;
  fs::resize_file(huge, std::uintmax_t{1} << 52, error);
  if (error) {
    fs::remove(huge);
    GTEST_SKIP() << "no file system here holds a sparse file of 4 PiB: " << error.message();
  }
  const std::string output = path("out");
  auto encrypted = printed([&] { return jami::encryptFile(huge, output); });
  auto decrypted = printed([&] { return jami::decryptFile(huge, output); });
  std::error_code code;
  std::error_code system_code;
  auto silent = printed([&] { return jami::decryptFile(huge, output, code, system_code); });
  bool valid = jami::isEncryptedFileValid(huge);
  auto verification = detail::verify_encrypted_file(huge);
  fs::remove(huge);
  const std::string too_large = "the input does not fit in the memory this process may use, ";
  EXPECT_FALSE(encrypted.result);
  EXPECT_TRUE(encrypted.standard_error.starts_with("加密文件时出错: " + too_large))
      << encrypted.standard_error;
  EXPECT_FALSE(decrypted.result);
  EXPECT_TRUE(decrypted.standard_error.starts_with("解密文件时出错: " + too_large))
      << decrypted.standard_error;
  EXPECT_FALSE(silent.result);
  EXPECT_EQ(silent.standard_error, "");
  EXPECT_EQ(code, file_error::out_of_memory);
  EXPECT_EQ(system_code, std::errc::not_enough_memory);
  EXPECT_FALSE(valid);
  EXPECT_EQ(verification.verdict, detail::file_verdict::unreadable);
  EXPECT_TRUE(verification.reason.starts_with(too_large)) << verification.reason;
  EXPECT_FALSE(fs::exists(output));
}
#endif

}  // namespace
}  // namespace gongjv::testing

#endif

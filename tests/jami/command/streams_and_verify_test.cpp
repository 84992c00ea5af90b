// The jami command's files as a shell user meets them: redirections, closed descriptors, stream
// names, and verify's three answers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <gongjv>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "support/temp_folder.h"

namespace gongjv::testing {
namespace {

struct shell_run {
  int status = -1;
  std::string standard_output;
  std::string standard_error;
};

// Runs a shell script in a scratch folder, with $jami naming the command and p.enc holding the
// envelope of "hello". The script and what it printed are kept in a second folder, so that the
// scratch folder holds only what the script and jami made.
class jami_in_a_shell : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_folder::write_file(work.at("p"), "hello");
    temp_folder::write_file(work.at("p.enc"), jami::encryptFiveTimes("hello"));
  }

  shell_run sh(const std::string& script) {
    temp_folder::write_file(records.at("script"), script);
    const std::string command =
        "cd '" + work.at() + "' && jami='" GONGJV_BINARY_DIR "/tools/jami' sh '" +
        records.at("script") + "' >'" + records.at("out") + "' 2>'" + records.at("err") + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, temp_folder::read_file(records.at("out")),
            temp_folder::read_file(records.at("err"))};
  }

  // Runs script where a name wrongly replaced under /dev harms nothing. As root that is a mount
  // namespace of its own whose /dev is a fresh folder holding the stream links, as the system's
  // does, and the null device when asked; nothing when no such namespace can be had. Any other
  // user may not replace anything in /dev, and runs the script as it is.
  std::optional<shell_run> sh_with_private_dev(const std::string& script, bool null_device = true) {
    if (::geteuid() != 0) return sh(script);
    if (sh("unshare -m true").status != 0) return std::nullopt;
    temp_folder::write_file(records.at("inner"), script);
    return sh(
        "unshare -m sh -c 'mount -t tmpfs tmpfs /dev && ln -s /proc/self/fd /dev/fd && "
        "ln -s /proc/self/fd/0 /dev/stdin && ln -s /proc/self/fd/1 /dev/stdout && "
        "ln -s /proc/self/fd/2 /dev/stderr && " +
        std::string(null_device ? "mknod -m 666 /dev/null c 1 3 && " : "") + "exec sh \"$0\"' '" +
        records.at("inner") + "'");
  }

  std::string read(const std::string& name) const { return temp_folder::read_file(work.at(name)); }
  std::set<std::string> names() const { return work.contents(); }

  temp_folder work, records;
};

struct redirection_case {
  const char* name;
  const char* script;
  const char* log;  // what the file log holds afterwards
  std::set<std::string> names;
};
void PrintTo(const redirection_case& c, std::ostream* out) {
  *out << c.name;
}

class stream_names : public jami_in_a_shell,
                     public ::testing::WithParamInterface<redirection_case> {};

// Each script ends with jami's status: a stream is written where the shell put it, and the file
// behind it is neither replaced nor cut.
TEST_P(stream_names, write_through_the_redirection_the_shell_made) {
  const redirection_case& c = GetParam();
  auto run = sh(std::string("echo 'keep me' > log\n") + c.script);
  EXPECT_EQ(run.status, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(read("log"), c.log);
  EXPECT_EQ(names(), c.names);
}

const std::set<std::string> just_the_log = {"p", "p.enc", "log"};

INSTANTIATE_TEST_SUITE_P(
    jami_command, stream_names,
    ::testing::Values(
        redirection_case{"appended_standard_output", "\"$jami\" decrypt p.enc /dev/stdout >> log",
                         "keep me\nhello", just_the_log},
        redirection_case{"standard_output_between_other_writes",
                         "{ echo before; \"$jami\" decrypt p.enc /dev/stdout; s=$?; echo after; } "
                         "> log; exit $s",
                         "before\nhelloafter\n", just_the_log},
        redirection_case{"appended_standard_error", "\"$jami\" decrypt p.enc /dev/stderr 2>> log",
                         "keep me\nhello", just_the_log},
        redirection_case{"descriptor_3", "\"$jami\" decrypt p.enc /dev/fd/3 3>> log",
                         "keep me\nhello", just_the_log},
        redirection_case{"proc_self_fd", "\"$jami\" decrypt p.enc /proc/self/fd/1 >> log",
                         "keep me\nhello", just_the_log},
        redirection_case{"link_to_standard_output",
                         "ln -s /dev/stdout out && \"$jami\" decrypt p.enc out >> log",
                         "keep me\nhello",
                         {"p", "p.enc", "log", "out"}},
        redirection_case{"pipe", "\"$jami\" decrypt p.enc /dev/stdout | cat >> log",
                         "keep me\nhello", just_the_log},
        redirection_case{"standard_input",
                         "\"$jami\" encrypt /dev/stdin again.enc < p && "
                         "\"$jami\" decrypt again.enc /dev/stdout >> log",
                         "keep me\nhello",
                         {"p", "p.enc", "log", "again.enc"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Run as root with standard output closed, the input is the first file jami opens. With the
// null device at hand it takes descriptor 1 first; without one (so the input does land on 1),
// /dev/stdout must still stay the link it was.
TEST_F(jami_in_a_shell, a_closed_stream_is_refused_and_nothing_takes_its_name) {
  struct closed_case {
    const char* script;
    bool null_device;
    const char* message;
  };
  for (auto c : {closed_case{"\"$jami\" decrypt p.enc /dev/stdout >&-", true,
                             "无法打开输出文件: /dev/stdout: Bad file descriptor\n"},
                 closed_case{"\"$jami\" decrypt p.enc /dev/stdout >&-", false,
                             "无法打开输出文件: /dev/stdout: Bad file descriptor\n"},
                 closed_case{"\"$jami\" encrypt /dev/stdin out <&-", true,
                             "无法打开输入文件: /dev/stdin: Bad file descriptor\n"},
                 closed_case{"\"$jami\" decrypt p.enc /dev/stderr 2>&-", true, ""}}) {
    if (!c.null_device && ::geteuid() != 0) continue;  // only root can take the null device away
    auto run = sh_with_private_dev(std::string(c.script) +
                                       "; echo $? > status; ls -A /dev > dev; "
                                       "readlink /dev/stdout /dev/stderr > links",
                                   c.null_device);
    if (!run) GTEST_SKIP() << "root needs a mount namespace of its own for this";
    EXPECT_EQ(run->standard_error, c.message) << c.script;
    EXPECT_EQ(read("status"), "1\n") << c.script;
    EXPECT_EQ(read("links"), "/proc/self/fd/1\n/proc/self/fd/2\n") << c.script;
    if (::geteuid() == 0) {
      EXPECT_EQ(read("dev"),
                c.null_device ? "fd\nnull\nstderr\nstdin\nstdout\n" : "fd\nstderr\nstdin\nstdout\n")
          << c.script;
    }
    EXPECT_EQ(names(), (std::set<std::string>{"p", "p.enc", "status", "dev", "links"}));
  }
}

struct verify_case {
  const char* name;
  const char* script;  // makes FILE in the scratch folder, then runs verify on it
  int status;
  const char* message;
};
void PrintTo(const verify_case& c, std::ostream* out) {
  *out << c.name;
}

class verify : public jami_in_a_shell, public ::testing::WithParamInterface<verify_case> {};

// As cmp answers: 0 the same, 1 different, 2 trouble. A script doing `verify || rm` must not
// remove what it could not read.
TEST_P(verify, answers_0_intact_1_not_intact_2_unreadable_with_the_reason) {
  const verify_case& c = GetParam();
  auto run = sh(c.script);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.standard_error, c.message);
  EXPECT_EQ(run.standard_output, "");
}

INSTANTIATE_TEST_SUITE_P(
    jami_command, verify,
    ::testing::Values(verify_case{"intact", "\"$jami\" verify p.enc", 0, ""},
                      verify_case{"plain_text", "\"$jami\" verify p", 1,
                                  "jami: not an intact encrypted file: p\n"},
                      verify_case{"empty", ": > empty; \"$jami\" verify empty", 1,
                                  "jami: not an intact encrypted file: empty\n"},
                      verify_case{"standard_input", "\"$jami\" verify /dev/stdin < p.enc", 0, ""},
                      verify_case{"missing", "\"$jami\" verify missing", 2,
                                  "jami: cannot read missing: No such file or directory\n"},
                      verify_case{"folder", "mkdir folder; \"$jami\" verify folder", 2,
                                  "jami: cannot read folder: Is a directory\n"},
                      verify_case{"not_readable",
                                  "chmod 200 p.enc; chmod 755 .; if [ \"$(id -u)\" = 0 ]; then "
                                  "as='setpriv --reuid=65534 --regid=65534 --clear-groups'; fi; "
                                  "$as \"$jami\" verify p.enc",
                                  2, "jami: cannot read p.enc: Permission denied\n"}

                      ),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(jami_in_a_shell, verify_of_a_file_too_large_for_memory_answers_2) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit allows";
#endif
  auto run = sh("truncate -s 1G big && ulimit -v 300000 && \"$jami\" verify big");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.standard_error.starts_with(
      "jami: cannot read big: the input does not fit in the memory this process may use, "))
      << run.standard_error;
  EXPECT_TRUE(run.standard_error.ends_with(" MiB (the address-space limit)\n"))
      << run.standard_error;
}

}  // namespace
}  // namespace gongjv::testing

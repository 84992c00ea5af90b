// The jami command as a user runs it: the real binary, real files, real standard streams.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gongjv>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "jami/cipher/reference.h"
#include "jami/kernels/kernels.h"
#include "support/pty_child.h"
#include "support/temp_folder.h"

namespace gongjv::testing {
namespace {

struct run_result {
  int status = -1;
  std::string standard_output;
  std::string standard_error;
};

constexpr char jami_program[] = GONGJV_BINARY_DIR "/tools/jami";

class jami_command : public ::testing::Test {
 protected:
  // Runs jami with the arguments (shell words) and the given standard input, with variables
  // (shell words NAME=value) added to its environment.
  run_result run(const std::string& arguments, const std::string& input = "",
                 const std::string& variables = "") {
    return run_shell(variables + " \"$jami\" " + arguments, input);
  }
  // Runs a shell command line in the test's folder, with jami as "$jami" and the given standard
  // input; its standard output and error are collected where the line does not send them
  // elsewhere. The status is the line's, under pipefail.
  run_result run_shell(const std::string& line, const std::string& input = "") {
    write("stdin", input);
    const std::string script = "cd " + quoted("") + " && set -o pipefail && jami='" + jami_program +
                               "' && { " + line + "\n} <stdin >stdout 2>stderr";
    const std::string command = "bash -c " + shell_word(script);
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read("stdout"), read("stderr")};
  }
  static std::string shell_word(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
  }
  std::string path(const std::string& name) const { return folder.at(name); }
  std::string quoted(const std::string& name) const { return shell_word(path(name)); }
  void write(const std::string& name, const std::string& bytes) const {
    temp_folder::write_file(path(name), bytes);
  }
  std::string read(const std::string& name) const { return temp_folder::read_file(path(name)); }

  temp_folder folder;
};

TEST_F(jami_command, encrypt_then_decrypt_gives_back_the_original_file) {
  const std::string original("line one\r\nline two\0\x1A\xFF end", 24);
  write("original", original);

  auto encrypted = run("encrypt " + quoted("original") + " " + quoted("sealed"));
  EXPECT_EQ(encrypted.status, 0);
  EXPECT_EQ(encrypted.standard_output + encrypted.standard_error, "");
  EXPECT_EQ(read("sealed"), jami::encryptFiveTimes(original));

  auto verified = run("verify " + quoted("sealed"));
  EXPECT_EQ(verified.status, 0);
  EXPECT_EQ(verified.standard_output + verified.standard_error, "");

  auto decrypted = run("decrypt " + quoted("sealed") + " " + quoted("opened"));
  EXPECT_EQ(decrypted.status, 0);
  EXPECT_EQ(decrypted.standard_output + decrypted.standard_error, "");
  EXPECT_TRUE(read("opened") == original);
}

TEST_F(jami_command, file_failures_exit_1_with_the_library_message) {
  write("plain", "not encrypted");
  auto missing = run("encrypt " + quoted("missing") + " " + quoted("out"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.standard_error,
            "无法打开输入文件: " + path("missing") + ": No such file or directory\n");

  auto damaged = run("decrypt " + quoted("plain") + " " + quoted("out"));
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.standard_error, "文件可能已被篡改或不是有效的加密文件\n");

  auto invalid = run("verify " + quoted("plain"));
  EXPECT_EQ(invalid.status, 1);
  EXPECT_EQ(invalid.standard_error, "jami: not an intact encrypted file: " + path("plain") + "\n");

  EXPECT_EQ(missing.standard_output + damaged.standard_output + invalid.standard_output, "");
  EXPECT_FALSE(std::filesystem::exists(path("out")));
}

TEST_F(jami_command, encode_writes_the_hex_form_and_a_newline_which_decode_takes_back) {
  const std::string plain("bytes \0\r\n\xFF", 10);
  auto encoded = run("encode", plain);
  EXPECT_EQ(encoded.status, 0);
  EXPECT_EQ(encoded.standard_output, jami::encryptToHex(plain) + "\n");
  EXPECT_EQ(encoded.standard_error, "");

  const std::string hex = jami::encryptToHex(plain);
  for (const std::string& input : {hex, hex + "\n", hex + "\r\n"}) {
    auto decoded = run("decode", input);
    EXPECT_EQ(decoded.status, 0);
    EXPECT_TRUE(decoded.standard_output == plain);
    EXPECT_EQ(decoded.standard_error, "");
  }
}

TEST_F(jami_command, decode_refuses_what_is_not_an_encrypted_hex_form) {
  const std::string hex = jami::encryptToHex("plain");
  // A bad byte far into a long text: decode stops at the piece that holds it.
  std::string long_hex = jami::encryptToHex(std::string(3 << 20, 'x'));
  long_hex[5 << 20] = 'G';
  for (const std::string& input :
       {std::string(), std::string("\n"), std::string("05\n"), hex.substr(1), hex + "0\n",
        hex + " \n", hex + "\n\n", hex + "\r", hex + "\n\r", hex + "\r\n\r\n", "\n" + hex,
        "06" + hex.substr(2), long_hex}) {
    auto decoded = run("decode", input);
    EXPECT_EQ(decoded.status, 1) << input.substr(0, 40);
    EXPECT_EQ(decoded.standard_output, "") << input.substr(0, 40);
    EXPECT_EQ(decoded.standard_error,
              "jami: standard input is not the hex form of an encrypted text\n")
        << input.substr(0, 40);
  }
}

TEST_F(jami_command, encode_refuses_an_empty_input_that_could_not_be_decoded) {
  auto encoded = run("encode", "");
  EXPECT_EQ(encoded.status, 1);
  EXPECT_EQ(encoded.standard_output, "");
  EXPECT_EQ(encoded.standard_error, "jami: standard input is empty; there is nothing to encode\n");
}

TEST_F(jami_command, selftest_prints_the_report_and_exits_0) {
  auto tested = run("selftest");
  EXPECT_EQ(tested.status, 0);
  EXPECT_EQ(tested.standard_output.rfind("=== 测试加密解密功能 ===\n", 0), 0u);
  EXPECT_EQ(tested.standard_output.size(), 32 + 1 + 27 + 43 + 43 + 33 + 30 + 27 + 6 * (6 + 1));
  EXPECT_EQ(tested.standard_error, "");
}

TEST_F(jami_command, help_and_version_go_to_standard_output) {
  for (const char* help : {"--help", "-h"}) {
    auto helped = run(help);
    EXPECT_EQ(helped.status, 0);
    EXPECT_EQ(helped.standard_output.rfind("Usage: jami encrypt [--force] INPUT OUTPUT", 0), 0u);
    EXPECT_NE(helped.standard_output.find("jami has no key"), std::string::npos);
    EXPECT_EQ(helped.standard_error, "");
  }
  auto version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.standard_output.rfind("jami ", 0), 0u);
  EXPECT_EQ(version.standard_output.back(), '\n');
}

TEST_F(jami_command, help_fits_a_terminal_of_80_columns) {
  std::istringstream help(run("--help").standard_output);
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(jami_command, wrong_usage_exits_2_with_the_reason_and_the_usage) {
  struct usage_case {
    const char* arguments;
    const char* reason;
  };
  for (auto c :
       {usage_case{"", "no command given"}, usage_case{"frobnicate", "unknown command: frobnicate"},
        usage_case{"encrypt only_one", "wrong number of arguments for encrypt"},
        usage_case{"decrypt a b c", "wrong number of arguments for decrypt"},
        usage_case{"verify", "wrong number of arguments for verify"},
        usage_case{"encode extra", "wrong number of arguments for encode"},
        usage_case{"decode extra", "wrong number of arguments for decode"},
        usage_case{"selftest extra", "wrong number of arguments for selftest"},
        usage_case{"--help extra", "wrong number of arguments for --help"},
        usage_case{"-h extra", "wrong number of arguments for -h"},
        usage_case{"--version extra", "wrong number of arguments for --version"}}) {
    auto wrong = run(c.arguments);
    EXPECT_EQ(wrong.status, 2) << c.arguments;
    EXPECT_EQ(wrong.standard_output, "") << c.arguments;
    EXPECT_EQ(wrong.standard_error.rfind(std::string("jami: ") + c.reason + "\nUsage: ", 0), 0u)
        << c.arguments;
  }
}

std::string upper_hex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

bool runs_here(const std::string& kernels) {
  const auto runnable = detail::runnable_kernels();
  return std::any_of(runnable.begin(), runnable.end(),
                     [&](const auto* candidate) { return candidate->name == kernels; });
}

// Run once by ctest for each kernel set this build holds, with GONGJV_KERNELS naming it, and
// once without it, when the fastest set runs.
TEST_F(jami_command, works_on_the_kernel_set_GONGJV_KERNELS_names) {
  const char* asked = std::getenv("GONGJV_KERNELS");
  const std::string kernels = asked ? asked : detail::runnable_kernels().back()->name;
  if (!runs_here(kernels)) GTEST_SKIP() << "this CPU does not run the " << kernels << " kernels";
  // The command's library is this program's: the set this program runs, the command runs.
  ASSERT_EQ(detail::active_kernels().name, kernels);

  // Long enough for the widest blocks, odd so that the scalar steps finish both ends; the
  // expected bytes come from the plain rounds, which use no kernels.
  const std::string original = random_bytes(65'537, 14);
  const std::string sealed = reference_seal(original);
  write("original", original);
  const auto encrypted = run("encrypt " + quoted("original") + " " + quoted("sealed"));
  EXPECT_EQ(encrypted.status, 0);
  EXPECT_EQ(encrypted.standard_error, "");
  EXPECT_TRUE(read("sealed") == sealed);
  const auto decrypted = run("decrypt " + quoted("sealed") + " " + quoted("opened"));
  EXPECT_EQ(decrypted.status, 0);
  EXPECT_TRUE(read("opened") == original);

  const auto encoded = run("encode", original);
  EXPECT_EQ(encoded.status, 0);
  EXPECT_TRUE(encoded.standard_output == upper_hex(sealed) + "\n");
  const auto decoded = run("decode", encoded.standard_output);
  EXPECT_EQ(decoded.status, 0);
  EXPECT_TRUE(decoded.standard_output == original);
  EXPECT_EQ(encoded.standard_error + decrypted.standard_error + decoded.standard_error, "");
}

// Asking for a set this CPU cannot run is no reason to stop: the fastest set does the work,
// and one line says so.
TEST_F(jami_command, a_kernel_set_that_cannot_run_gives_the_fastest_and_says_so) {
  const auto runnable = detail::runnable_kernels();
  std::string names;
  for (const auto* kernels : runnable)
    names += (names.empty() ? "" : ", ") + std::string(kernels->name);
  for (const std::string kernels : {"avx1024", "AVX512", "scalar "}) {
    const auto encoded = run("encode", "text", "GONGJV_KERNELS='" + kernels + "'");
    EXPECT_EQ(encoded.status, 0);
    EXPECT_EQ(encoded.standard_output, upper_hex(reference_seal("text")) + "\n");
    EXPECT_EQ(encoded.standard_error, "gongjv: GONGJV_KERNELS=" + kernels +
                                          " is no kernel set this CPU runs (" + names +
                                          "); using " + runnable.back()->name + "\n");
  }
  EXPECT_EQ(run("encode", "text", "GONGJV_KERNELS=").standard_error, "") << "empty: not set";
}

// The text is read and written a piece of 1 MiB of hex at a time: texts just under, at and
// just over a piece, through a file (whose size jami learns at once) and through a pipe (which
// it reads to the end).
TEST_F(jami_command, encode_and_decode_give_back_texts_around_the_piece_size) {
  constexpr std::size_t piece = 1 << 20;
  const std::size_t overhead = jami::encryptFiveTimes("x").size() - 1;
  for (std::size_t size : {std::size_t{1}, piece / 2 - overhead - 1, piece / 2 - overhead,
                           piece / 2 - overhead + 1, piece - overhead, 3 * piece / 2 + 1}) {
    std::string plain(size, '\0');
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>(i * 7 + i / 251);
    const std::string hex = jami::encryptToHex(plain);
    for (const char* source : {"", "cat stdin | "}) {
      auto encoded = run_shell(std::string(source) + "\"$jami\" encode", plain);
      EXPECT_EQ(encoded.status, 0) << size << source;
      EXPECT_TRUE(encoded.standard_output == hex + "\n") << size << source;
      for (const std::string ending : {"", "\n", "\r\n"}) {
        auto decoded = run_shell(std::string(source) + "\"$jami\" decode", hex + ending);
        EXPECT_EQ(decoded.status, 0) << size << source << ending.size();
        EXPECT_TRUE(decoded.standard_output == plain) << size << source << ending.size();
        EXPECT_EQ(decoded.standard_error, "");
      }
    }
  }
}

TEST_F(jami_command, dash_is_standard_input_and_standard_output) {
  const std::string plain("plain \0 text\n", 13);
  const std::string sealed = jami::encryptFiveTimes(plain);
  write("sealed", sealed);

  auto from_pipe = run_shell("cat stdin | \"$jami\" encrypt - from-pipe", plain);
  EXPECT_EQ(from_pipe.status, 0);
  EXPECT_TRUE(read("from-pipe") == sealed);

  auto both = run_shell("cat stdin | \"$jami\" decrypt - - | cat", sealed);
  EXPECT_EQ(both.status, 0);
  EXPECT_TRUE(both.standard_output == plain);

  // Standard output is written through, in the mode the shell opened it: what the file held
  // and what comes after stay.
  write("log", "before\n");
  auto appended = run_shell(
      "\"$jami\" decrypt sealed - >>log && \"$jami\" encrypt - - <sealed >>log && "
      "echo after >>log");
  EXPECT_EQ(appended.status, 0) << appended.standard_error;
  EXPECT_TRUE(read("log") == "before\n" + plain + jami::encryptFiveTimes(sealed) + "after\n");
  EXPECT_EQ(appended.standard_error, "");
}

TEST_F(jami_command, an_empty_file_name_is_a_usage_error) {
  write("p", "plain");
  for (const char* arguments : {"encrypt '' out", "encrypt p ''", "decrypt '' out", "verify ''"}) {
    auto refused = run(arguments);
    EXPECT_EQ(refused.status, 2) << arguments;
    EXPECT_TRUE(refused.standard_error.starts_with("jami: a file name is empty\nUsage: jami "))
        << arguments << ": " << refused.standard_error;
    EXPECT_FALSE(std::filesystem::exists(path("out"))) << arguments;
  }
}

// A file that may be written, in a folder that takes no new file: the message says it is the
// folder, and why a new file is needed.
TEST_F(jami_command, an_output_in_a_folder_that_takes_no_new_file_names_the_folder) {
  if (::geteuid() != 0) GTEST_SKIP() << "a process can take another user's identity only as root";
  write("p", "plain");
  std::filesystem::create_directory(path("d"));
  write("d/out", "old");
  std::filesystem::permissions(path("d/out"), std::filesystem::perms::all);
  auto refused =
      run_shell("setpriv --reuid=65534 --regid=65534 --clear-groups \"$jami\" encrypt p d/out");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.standard_error,
            "无法打开输出文件: d/out: its folder cannot take the new file that replaces it (an "
            "output is replaced whole, never written in place): Permission denied\n");
  EXPECT_EQ(read("d/out"), "old");
}

// Every command that prints, with standard output full or closed.
TEST_F(jami_command, a_failed_write_to_standard_output_is_a_failure) {
  const std::string hex = jami::encryptToHex("text");
  struct printing {
    const char* command;
    std::string input;
  };
  for (const auto& [command, input] :
       {printing{"--help", ""}, printing{"--version", ""}, printing{"selftest", ""},
        printing{"encode", "text"}, printing{"decode", hex}}) {
    for (const auto& [redirection, reason] :
         {std::pair{">/dev/full", ENOSPC}, std::pair{">&-", EBADF}}) {
      auto failed = run_shell("\"$jami\" " + std::string(command) + " " + redirection, input);
      EXPECT_EQ(failed.status, 1) << command << redirection;
      EXPECT_EQ(failed.standard_error,
                "jami: cannot write standard output: " + std::string(std::strerror(reason)) + "\n")
          << command << redirection;
    }
  }
}

TEST_F(jami_command, a_failed_read_of_standard_input_is_a_failure) {
  for (const char* command : {"encode", "decode"}) {
    auto failed = run_shell("\"$jami\" " + std::string(command) + " <&-");
    EXPECT_EQ(failed.status, 1) << command;
    EXPECT_EQ(failed.standard_output, "") << command;
    EXPECT_EQ(failed.standard_error,
              "jami: cannot read standard input: " + std::string(std::strerror(EBADF)) + "\n")
        << command;
  }
}

// AddressSanitizer's shadow memory takes more address space than any limit below leaves.
#ifdef __SANITIZE_ADDRESS__
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif

// A memory limit that leaves 24 MiB beside a text of 64 MiB: enough for jami itself (its
// libraries' mappings take about 17 MiB), not for a second copy of the text.
TEST_F(jami_command, encode_and_decode_hold_the_text_once) {
  if (address_sanitizer) GTEST_SKIP() << "no memory limit under AddressSanitizer";
  const std::string limit = "ulimit -v " + std::to_string((64 + 24) << 10);
  write("zeros", "");
  std::filesystem::resize_file(path("zeros"), 64 << 20);
  auto round_trip = run_shell("bash -c '" + limit +
                              "; \"$0\" encode <zeros | \"$0\" decode | cmp - zeros' \"$jami\"");
  EXPECT_EQ(round_trip.status, 0) << round_trip.standard_error;
  EXPECT_EQ(round_trip.standard_error, "");
}

TEST_F(jami_command, a_text_larger_than_the_memory_limit_fails_with_one_line) {
  if (address_sanitizer) GTEST_SKIP() << "no memory limit under AddressSanitizer";
  const std::string limited =
      "bash -c 'ulimit -v " + std::to_string(96 << 10) + "; exec \"$0\" \"$@\"' \"$jami\" ";
  write("zeros", "");
  std::filesystem::resize_file(path("zeros"), 256 << 20);
  const std::string too_large =
      "jami: standard input does not fit in the memory this process may use, ";
  struct large_input {
    std::string line;
    std::string message;
  };
  for (const auto& [line, message] :
       {large_input{limited + "encode <zeros", too_large},
        large_input{"head -c 256M zeros | " + limited + "encode", too_large},
        large_input{"head -c 256M zeros | tr '\\0' 0 | " + limited + "decode", too_large},
        large_input{limited + "encrypt zeros out", ""}}) {
    auto failed = run_shell(line);
    EXPECT_EQ(failed.status, 1) << line;
    EXPECT_EQ(failed.standard_output, "") << line;
    EXPECT_EQ(std::count(failed.standard_error.begin(), failed.standard_error.end(), '\n'), 1)
        << line << ": " << failed.standard_error;
    if (!message.empty()) {
      EXPECT_TRUE(failed.standard_error.starts_with(message)) << failed.standard_error;
    }
    EXPECT_TRUE(failed.standard_error.ends_with(" MiB (the address-space limit)\n"))
        << failed.standard_error;
  }
}

// Inputs that never end, under a limit set lower by GONGJV_MEMORY_LIMIT: each is refused once it
// passes the limit, with one line naming it, and nothing is written.
TEST_F(jami_command, an_endless_input_stops_at_the_memory_limit_with_one_line) {
  const std::string limited = "GONGJV_MEMORY_LIMIT=64M \"$jami\" ";
  const std::string limit = "64 MiB (GONGJV_MEMORY_LIMIT)\n";
  struct endless_input {
    std::string line;
    int status;
    std::string message;
  };
  for (const auto& [line, status, message] :
       {endless_input{
            limited + "encode </dev/zero", 1,
            "jami: standard input does not fit in the memory this process may use, " + limit},
        endless_input{
            "tr '\\0' 0 </dev/zero | " + limited + "decode", 1,
            "jami: standard input does not fit in the memory this process may use, " + limit},
        endless_input{
            limited + "encrypt /dev/urandom out", 1,
            "加密文件时出错: the input does not fit in the memory this process may use, " + limit},
        endless_input{
            "yes | " + limited + "encrypt - out", 1,
            "加密文件时出错: the input does not fit in the memory this process may use, " + limit},
        endless_input{limited + "verify /dev/zero", 2,
                      "jami: cannot read /dev/zero: the input does not fit in the memory this "
                      "process may use, " +
                          limit}}) {
    auto refused = run_shell(line);
    // A pipe's writer ends by SIGPIPE once jami stops reading: 141 under pipefail.
    EXPECT_TRUE(refused.status == status || refused.status == 141)
        << line << ": " << refused.status;
    EXPECT_EQ(refused.standard_output, "") << line;
    EXPECT_EQ(refused.standard_error, message) << line;
    EXPECT_FALSE(std::filesystem::exists(path("out"))) << line;
  }
  auto typo = run("encode", "text", "GONGJV_MEMORY_LIMIT=lots");
  EXPECT_EQ(typo.status, 0);
  EXPECT_EQ(typo.standard_error,
            "gongjv: GONGJV_MEMORY_LIMIT=lots is not a size such as 512M; left out\n");
}

// In a control group of its own with a memory limit (cgroup v1's memory controller, or v2), an
// endless input stops at that limit; the group is made below the test's own, as root.
TEST_F(jami_command, an_endless_input_stops_at_the_cgroup_limit) {
  if (address_sanitizer) GTEST_SKIP() << "AddressSanitizer's quarantine fills the group first";
  if (::geteuid() != 0) GTEST_SKIP() << "control groups are made by root";
  std::string group;
  for (const auto& [mount, controller, limit_file] :
       {std::tuple{"/sys/fs/cgroup/memory", ":memory:", "memory.limit_in_bytes"},
        std::tuple{"/sys/fs/cgroup", "0::", "memory.max"}}) {
    std::istringstream lines(temp_folder::read_file("/proc/self/cgroup"));
    for (std::string line; std::getline(lines, line);) {
      const auto at = line.find(controller);
      if (at == std::string::npos || (controller[0] == '0' && at != 0)) continue;
      const std::string candidate = std::string(mount) + line.substr(at + std::strlen(controller)) +
                                    "/gongjv-test-" + std::to_string(::getpid());
      std::error_code error;
      std::filesystem::create_directory(candidate, error);
      if (!error && std::filesystem::exists(candidate + "/" + limit_file)) {
        std::ofstream(candidate + "/" + limit_file) << (96 << 20);
        group = candidate;
        break;
      }
      if (!error) std::filesystem::remove(candidate);
    }
    if (!group.empty()) break;
  }
  if (group.empty()) GTEST_SKIP() << "no memory control group can be made here";
  auto refused = run_shell("sh -c 'echo $$ >" + shell_word(group + "/cgroup.procs") +
                           " && exec \"$0\" encode' \"$jami\" </dev/zero");
  std::filesystem::remove(group);
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.standard_error.ends_with(" MiB (the cgroup's memory limit)\n"))
      << refused.standard_error;
  EXPECT_EQ(refused.standard_output, "");
}

// At a terminal, one end of input (Ctrl-D at the start of a line) ends what jami reads.
TEST(jami_command_at_a_terminal, one_end_of_input_ends_encode_and_decode) {
  const std::string hex = jami::encryptToHex("typed\n");
  struct typed {
    const char* command;
    std::string keys;
    std::string output;
  };
  for (const auto& [command, keys, output] :
       {typed{"encode", "typed\n", hex + "\n"}, typed{"decode", hex + "\n", "typed\n"}}) {
    pty_child child(
        24, 80,
        [command = command](child_link& link) {
          link.ready();
          ::execl(jami_program, "jami", command, static_cast<char*>(nullptr));
        },
        false);
    child.wait_ready();
    child.type(keys);
    child.type("\x04");
    EXPECT_EQ(child.wait_exit(), 0) << command;
    EXPECT_EQ(child.output(), output) << command;
  }
}

}  // namespace
}  // namespace gongjv::testing

// The jami command as a user runs it: the real binary, real files, real standard streams.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gongjv>
#include <string>

#include "cipher/kernels.h"
#include "cipher/reference.h"
#include "support/temp_folder.h"

namespace gongjv::testing {
namespace {

// What one run left behind. A status of -1 means that the shell could not be started or did not
// exit normally, so it can't be mistaken for the command's own 0, 1 or 2.
struct run_result {
  int status = -1;
  std::string standard_output;
  std::string standard_error;
};

class jami_command : public ::testing::Test {
 protected:
  // Runs jami with the arguments (shell words) and the given standard input, with variables
  // (shell words NAME=value) added to its environment.
  run_result run(const std::string& arguments, const std::string& input = "",
                 const std::string& variables = "") {
    // Written on each run, even when empty, because the shell's redirection needs the file to
    // exist. The names stdin, stdout and stderr in the folder are thus taken; other files stay
    // from one run to the next within a test.
    write("stdin", input);
    // Assignments in front of a command hold for that command alone, so variables never leak into
    // this process or a later run. The two macros must be string literals, since they are joined
    // with their neighbours at compile time.
    std::string command = variables + " " GONGJV_EMULATOR " '" GONGJV_BINARY_DIR "/tools/jami' " +
                          arguments + " <" + quoted("stdin") + " >" + quoted("stdout") + " 2>" +
                          quoted("stderr");
    int status = std::system(command.c_str());
    // std::system returns once the shell has finished, so both output files are complete when they
    // are read here.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read("stdout"), read("stderr")};
  }
  std::string path(const std::string& name) const { return folder.at(name); }
  // Single quotes keep spaces in the path from splitting it into several arguments; the path
  // itself must hold no single quote.
  std::string quoted(const std::string& name) const { return "'" + path(name) + "'"; }
  void write(const std::string& name, const std::string& bytes) const {
    temp_folder::write_file(path(name), bytes);
  }
  std::string read(const std::string& name) const { return temp_folder::read_file(path(name)); }

  temp_folder folder;
};

TEST_F(jami_command, encrypt_then_decrypt_gives_back_the_original_file) {
  // Holds CR LF, a NUL, 0x1A and 0xFF, which reading or writing as text could change or stop at.
  // The length is given because the NUL would otherwise end the string.
  const std::string original("line one\r\nline two\0\x1A\xFF end", 24);
  write("original", original);

  auto encrypted = run("encrypt " + quoted("original") + " " + quoted("sealed"));
  EXPECT_EQ(encrypted.status, 0);
  // The sum is empty only if both streams are, so one check covers the two.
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

  // This input opens, unlike the missing one, but its content is no envelope; the message
  // therefore names no path and no system error.
  auto damaged = run("decrypt " + quoted("plain") + " " + quoted("out"));
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.standard_error, "文件可能已被篡改或不是有效的加密文件\n");

  auto invalid = run("verify " + quoted("plain"));
  EXPECT_EQ(invalid.status, 1);
  EXPECT_EQ(invalid.standard_error, "jami: not an intact encrypted file: " + path("plain") + "\n");

  EXPECT_EQ(missing.standard_output + damaged.standard_output + invalid.standard_output, "");
  // Both failed runs named this output, so neither may have left a file there, not even an empty
  // one.
  EXPECT_FALSE(std::filesystem::exists(path("out")));
}

TEST_F(jami_command, encode_writes_the_hex_form_and_a_newline_which_decode_takes_back) {
  const std::string plain("bytes \0\r\n\xFF", 10);
  auto encoded = run("encode", plain);
  EXPECT_EQ(encoded.status, 0);
  EXPECT_EQ(encoded.standard_output, jami::encryptToHex(plain) + "\n");
  EXPECT_EQ(encoded.standard_error, "");

  const std::string hex = jami::encryptToHex(plain);
  // One line ending, LF or CR LF, is dropped before decoding, or none need be there. That lets the
  // output of encode go straight into decode.
  for (const std::string& input : {hex, hex + "\n", hex + "\r\n"}) {
    auto decoded = run("decode", input);
    EXPECT_EQ(decoded.status, 0);
    EXPECT_TRUE(decoded.standard_output == plain);
    EXPECT_EQ(decoded.standard_error, "");
  }
}

TEST_F(jami_command, decode_refuses_what_is_not_an_encrypted_hex_form) {
  const std::string hex = jami::encryptToHex("plain");
  // Nothing beyond that one line ending is forgiven: a space before it or a second newline is
  // refused, as are empty input, the envelope of the empty text and a wrong marker.
  for (const std::string& input :
       {std::string(), std::string("05\n"), hex + " \n", hex + "\n\n", "06" + hex.substr(2)}) {
    auto decoded = run("decode", input);
    EXPECT_EQ(decoded.status, 1) << input;
    EXPECT_EQ(decoded.standard_output, "") << input;
    EXPECT_EQ(decoded.standard_error,
              "jami: standard input is not the hex form of an encrypted text\n")
        << input;
  }
}

// The empty text would encrypt to "05", which decode refuses, so encode stops with status 1
// instead of printing something that can't be turned back.
TEST_F(jami_command, encode_refuses_an_empty_input_that_could_not_be_decoded) {
  auto encoded = run("encode", "");
  EXPECT_EQ(encoded.status, 1);
  EXPECT_EQ(encoded.standard_output, "");
  EXPECT_EQ(encoded.standard_error, "jami: standard input is empty; there is nothing to encode\n");
}

TEST_F(jami_command, selftest_prints_the_report_and_exits_0) {
  auto tested = run("selftest");
  EXPECT_EQ(tested.status, 0);
  // rfind with position 0 can match only at the start, so this is a "begins with" test that does
  // not search the rest.
  EXPECT_EQ(tested.standard_output.rfind("=== 测试加密解密功能 ===\n", 0), 0u);
  // Bytes in UTF-8, three for each Chinese character: the title and its newline, the six labels up
  // to the space after the colon, then six times the 6-byte result word and a newline, 278 in all.
  // A changed label in the report must be counted again here.
  EXPECT_EQ(tested.standard_output.size(), 32 + 1 + 27 + 43 + 43 + 33 + 30 + 27 + 6 * (6 + 1));
  EXPECT_EQ(tested.standard_error, "");
}

TEST_F(jami_command, help_and_version_go_to_standard_output) {
  for (const char* help : {"--help", "-h"}) {
    auto helped = run(help);
    EXPECT_EQ(helped.status, 0);
    EXPECT_EQ(helped.standard_output.rfind("usage: jami encrypt INPUT OUTPUT", 0), 0u);
    EXPECT_NE(helped.standard_output.find("jami has no key"), std::string::npos);
    EXPECT_EQ(helped.standard_error, "");
  }
  auto version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.standard_output.rfind("jami ", 0), 0u);
  EXPECT_EQ(version.standard_output.back(), '\n');
}

// Status 2 sets a wrong call apart from work that failed, which exits with 1. The reason comes
// first and the usage text must follow on the next line, but only its beginning is compared.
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
        usage_case{"selftest extra", "wrong number of arguments for selftest"}}) {
    auto wrong = run(c.arguments);
    EXPECT_EQ(wrong.status, 2) << c.arguments;
    EXPECT_EQ(wrong.standard_output, "") << c.arguments;
    EXPECT_EQ(wrong.standard_error.rfind(std::string("jami: ") + c.reason + "\nusage: ", 0), 0u)
        << c.arguments;
  }
}

// Builds the expected digits without the library's own hex code, so that an error there can't hide
// on both sides. The bytes are taken as unsigned char because a negative value would index outside
// the table: 0xAF gives digits 10 and 15, "AF".
std::string upper_hex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

// Compares whole names exactly; a set that is built in but can't run on this CPU is not in the
// list and gives false.
bool runs_here(const std::string& kernels) {
  const auto runnable = detail::runnable_kernels();
  return std::any_of(runnable.begin(), runnable.end(),
                     [&](const auto* candidate) { return candidate->name == kernels; });
}

// Run once by ctest for each kernel set this build holds, with GONGJV_KERNELS naming it, and
// once without it, when the fastest set runs.
TEST_F(jami_command, works_on_the_kernel_set_GONGJV_KERNELS_names) {
  const char* asked = std::getenv("GONGJV_KERNELS");
  // The list ends with the fastest set, which is what runs when no name is given.
  const std::string kernels = asked ? asked : detail::runnable_kernels().back()->name;
  // Without this skip the command would fall back to the fastest set, and the test would pass or
  // fail for kernels other than those named.
  if (!runs_here(kernels)) GTEST_SKIP() << "this CPU does not run the " << kernels << " kernels";
  // The command's library is this program's: the set this program runs, the command runs.
  ASSERT_EQ(detail::active_kernels().name, kernels);

  // Long enough for the widest blocks, odd so that the scalar steps finish both ends; the
  // expected bytes come from the plain rounds, which use no kernels.
  const std::string original = random_bytes(65'537, 14);
  const std::string sealed = reference_seal(original);
  write("original", original);
  // No variables are passed, so the command inherits GONGJV_KERNELS from this process and makes
  // the same choice.
  const auto encrypted = run("encrypt " + quoted("original") + " " + quoted("sealed"));
  EXPECT_EQ(encrypted.status, 0);
  EXPECT_EQ(encrypted.standard_error, "");
  EXPECT_TRUE(read("sealed") == sealed);
  const auto decrypted = run("decrypt " + quoted("sealed") + " " + quoted("opened"));
  EXPECT_EQ(decrypted.status, 0);
  EXPECT_TRUE(read("opened") == original);

  const auto encoded = run("encode", original);
  EXPECT_EQ(encoded.status, 0);
  // The hex form spells out the same bytes that encrypt writes to a file, so one reference serves
  // both: 65,537 plain bytes give 131,086 digits and the newline.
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
  // Joined in the order of the list, since the message must name the sets in that same order.
  std::string names;
  for (const auto* kernels : runnable)
    names += (names.empty() ? "" : ", ") + std::string(kernels->name);
  // Names are matched as they stand: upper case or a trailing space makes another name. The single
  // quotes around the value keep that space from being lost in the shell.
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

}  // namespace
}  // namespace gongjv::testing

/*
 * Runs the jami file functions on real files in a scratch folder and checks four things: the
 * returned flag, the bytes written, the text on each stream and the names left behind. The two
 * parameterized suites pair a struct of inputs and expectations with a fixture, and the struct's
 * name becomes the test's name. The tests after them build on the plain file_functions fixture.
 * jami::encryptFiveTimes, called in memory, supplies the expected envelopes, so an encrypted file
 * must match its result byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <gongjv>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <system_error>

#include "jami/file_verification.h"
#include "jami/files/file_functions.h"

namespace gongjv::testing {
namespace {

// Ends in a newline because it is compared with the whole captured standard error; the failure
// cases below hold the same text without it.
const std::string tampered_message = "文件可能已被篡改或不是有效的加密文件\n";

// The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would not
// end.
std::string every_byte_value() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

// Makes 3,145,745 bytes that are the same on each run: a linear congruential generator with a
// fixed seed, relying on unsigned wraparound. The 17 extra bytes keep the size off a multiple of
// any power-of-two buffer above one byte. Bits 23 to 30 of the state are taken because the low
// bits of such a generator repeat quickly; the first state, 1103527590, gives 131, or 0x83.
std::string several_mebibytes() {
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  unsigned state = 1;
  for (char& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 23);
  }
  return bytes;
}

struct round_trip_case {
  // Becomes part of the test's name, so it may hold just letters, digits and underscores.
  const char* name;
  std::string plain;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failure would show the struct's raw bytes.
void PrintTo(const round_trip_case& c, std::ostream* out) {
  *out << c.name;
}

// file_functions already derives from ::testing::Test, so WithParamInterface adds the parameter
// alone; TestWithParam would bring in a second Test base.
class round_trip : public file_functions, public ::testing::WithParamInterface<round_trip_case> {};

TEST_P(round_trip, gives_back_every_byte_through_an_envelope_six_bytes_longer) {
  const std::string& plain = GetParam().plain;
  write("plain", plain);

  auto encrypted = encrypt("plain", "sealed");
  ASSERT_TRUE(encrypted.result) << encrypted.standard_error;
  EXPECT_EQ(encrypted.standard_error, "");
  std::string envelope = read("sealed");
  // For the one-byte case this is 1 + 6 = 7 bytes, the marker checked on the next line being the
  // first of them.
  EXPECT_EQ(envelope.size(), plain.size() + 6);
  EXPECT_EQ(envelope[0], '\x05');
  EXPECT_EQ(envelope, jami::encryptFiveTimes(plain));
  EXPECT_TRUE(validate("sealed").result);

  auto decrypted = decrypt("sealed", "opened");
  ASSERT_TRUE(decrypted.result) << decrypted.standard_error;
  EXPECT_EQ(decrypted.standard_error, "");
  // Compared inside EXPECT_TRUE so that a mismatch does not print both strings, which can be 3 MiB
  // each.
  EXPECT_TRUE(read("opened") == plain);
  EXPECT_EQ(encrypted.standard_output + decrypted.standard_output, "");
  // An exact set, so a temporary file left by either call fails the test too.
  EXPECT_EQ(folder.contents(), (std::set<std::string>{"plain", "sealed", "opened"}));
}

// The second case passes its length, 9, because a string built from the bare literal would stop at
// its leading NUL. Its bytes are ones that a Windows text-mode stream would translate or take for
// the end of the file.
INSTANTIATE_TEST_SUITE_P(
    jami_files, round_trip,
    ::testing::Values(round_trip_case{"one_byte", "x"},
                      round_trip_case{"nul_eof_and_crlf", std::string("\0\x1A\r\n\r\n\0\x1A\n", 9)},
                      round_trip_case{"every_byte_value", every_byte_value()},
                      round_trip_case{"several_mebibytes", several_mebibytes()}),
    [](const auto& info) { return std::string(info.param.name); });

// What a failing call finds, and what it must say and leave.
struct failure_case {
  const char* name;
  bool encrypting;
  enum { missing, folder, content } input;
  // Written to the input just when input is content; the other two forms ignore it.
  std::string input_content;
  enum { absent, old_content, in_missing_folder, is_folder } output;
  std::string message;  // the text before the path, or the whole line
  // With no_path, message is the whole line and reason is not looked at, which is why those rows
  // can leave reason out.
  enum { no_path, input_path, output_path } path_in_message;
  std::errc reason = {};  // after the path
};
void PrintTo(const failure_case& c, std::ostream* out) {
  *out << c.name;
}

class failure : public file_functions, public ::testing::WithParamInterface<failure_case> {};

TEST_P(failure, says_why_on_one_line_of_standard_error_and_leaves_the_output_as_it_was) {
  const failure_case& c = GetParam();
  if (c.input == failure_case::content) write("in", c.input_content);
  if (c.input == failure_case::folder) std::filesystem::create_directory(path("in"));
  // Nothing creates the folder nowhere, so opening the output there has to fail.
  std::string output = c.output == failure_case::in_missing_folder ? "nowhere/out" : "out";
  if (c.output == failure_case::old_content) write("out", "old output");
  if (c.output == failure_case::is_folder) std::filesystem::create_directory(path("out"));
  // Taken after the setup and before the call, so that a difference later can come from the call
  // alone.
  auto names_before = folder.contents();

  auto printed = c.encrypting ? encrypt("in", output) : decrypt("in", output);

  std::string named = c.path_in_message == failure_case::input_path    ? path("in")
                      : c.path_in_message == failure_case::output_path ? path(output)
                                                                       : "";
  EXPECT_FALSE(printed.result);
  // A line without a path is fixed text and is compared whole; one with a path ends in the
  // system's own words, which is_report checks for the platform.
  if (c.path_in_message == failure_case::no_path) {
    EXPECT_EQ(printed.standard_error, c.message + "\n");
  } else {
    EXPECT_TRUE(is_report(printed.standard_error, c.message, named, c.reason));
  }
  EXPECT_EQ(printed.standard_output, "");
  EXPECT_EQ(folder.contents(), names_before);
  // The listing compares names, not contents, so an old output that was truncated or overwritten
  // shows up here.
  if (c.output == failure_case::old_content) {
    EXPECT_EQ(read("out"), "old output");
  }
}

const std::string envelope = jami::encryptFiveTimes("a plain text");

// The wrong-marker row changes the first byte of a good envelope from 0x05 to 0x06 and nothing
// else. The last three rows have usable input, so the output step is the one that fails.
INSTANTIATE_TEST_SUITE_P(
    jami_files, failure,
    ::testing::Values(
        failure_case{"encrypt_missing_input", true, failure_case::missing, "", failure_case::absent,
                     "无法打开输入文件: ", failure_case::input_path,
                     std::errc::no_such_file_or_directory},
        failure_case{"decrypt_missing_input", false, failure_case::missing, "",
                     failure_case::old_content, "无法打开输入文件: ", failure_case::input_path,
                     std::errc::no_such_file_or_directory},
        failure_case{"encrypt_folder_as_input", true, failure_case::folder, "",
                     failure_case::absent, "无法打开输入文件: ", failure_case::input_path,
                     std::errc::is_a_directory},
        failure_case{"encrypt_empty_input", true, failure_case::content, "",
                     failure_case::old_content, "输入文件为空", failure_case::no_path},
        failure_case{"decrypt_empty_input", false, failure_case::content, "",
                     failure_case::old_content, "输入文件为空", failure_case::no_path},
        failure_case{"decrypt_text_file", false, failure_case::content, "just some text\r\n",
                     failure_case::absent, "文件可能已被篡改或不是有效的加密文件",
                     failure_case::no_path},
        failure_case{"decrypt_wrong_marker", false, failure_case::content,
                     "\x06" + envelope.substr(1), failure_case::old_content,
                     "文件可能已被篡改或不是有效的加密文件", failure_case::no_path},
        failure_case{"decrypt_marker_alone", false, failure_case::content, "\x05",
                     failure_case::absent, "文件可能已被篡改或不是有效的加密文件",
                     failure_case::no_path},
        failure_case{"encrypt_into_missing_folder", true, failure_case::content, "plain",
                     failure_case::in_missing_folder, "无法打开输出文件: ",
                     failure_case::output_path, std::errc::no_such_file_or_directory},
        failure_case{"decrypt_into_missing_folder", false, failure_case::content, envelope,
                     failure_case::in_missing_folder, "无法打开输出文件: ",
                     failure_case::output_path, std::errc::no_such_file_or_directory},
        failure_case{"encrypt_onto_a_folder", true, failure_case::content, "plain",
                     failure_case::is_folder, "无法打开输出文件: ", failure_case::output_path,
                     std::errc::is_a_directory}),
    [](const auto& info) { return std::string(info.param.name); });

// The five bytes of "short" become an 11-byte envelope over 5000 old bytes; if the output were not
// cut, 4989 of them would still follow it. The second half checks the same for decryption, using
// the envelope just made.
TEST_F(file_functions, a_longer_existing_output_is_cut_to_the_new_content) {
  write("plain", "short");
  write("out", std::string(5000, 'o'));
  ASSERT_TRUE(encrypt("plain", "out").result);
  EXPECT_EQ(read("out"), jami::encryptFiveTimes("short"));

  write("long", std::string(5000, 'l'));
  ASSERT_TRUE(decrypt("out", "long").result);
  EXPECT_EQ(read("long"), "short");
}

// Passes only if the input has been read in full before the output replaces it. The length 11
// keeps the NUL and the line ending after "in place" in the text.
TEST_F(file_functions, the_same_path_is_encrypted_and_decrypted_in_place) {
  const std::string plain("in place\0\r\n", 11);
  write("file", plain);
  ASSERT_TRUE(encrypt("file", "file").result);
  EXPECT_EQ(read("file"), jami::encryptFiveTimes(plain));
  ASSERT_TRUE(decrypt("file", "file").result);
  EXPECT_TRUE(read("file") == plain);
  EXPECT_EQ(folder.contents(), std::set<std::string>{"file"});
}

TEST_F(file_functions, a_failed_decryption_in_place_leaves_the_file_unchanged) {
  write("file", "not an envelope");
  auto printed = decrypt("file", "file");
  EXPECT_FALSE(printed.result);
  EXPECT_EQ(printed.standard_error, tampered_message);
  EXPECT_EQ(read("file"), "not an envelope");
  EXPECT_EQ(folder.contents(), std::set<std::string>{"file"});
}

// Tries each of the 255 wrong values at each of the 11 positions of the envelope, 2805 files in
// all.
TEST_F(file_functions, every_change_of_one_byte_of_an_encrypted_file_is_caught) {
  const std::string sealed = jami::encryptFiveTimes("short");
  for (std::size_t at = 0; at < sealed.size(); ++at) {
    // Starts at 1 because XOR with 0 would leave the byte, and so the envelope, intact.
    for (int flip = 1; flip < 256; ++flip) {
      std::string damaged = sealed;
      damaged[at] = static_cast<char>(damaged[at] ^ flip);
      write("damaged", damaged);
      ASSERT_FALSE(jami::isEncryptedFileValid(path("damaged"))) << at << " ^ " << flip;
    }
    // Decrypts once for each position, on the file the inner loop wrote last, where flip 255 has
    // inverted all eight bits of the byte.
    auto printed = decrypt("damaged", "out");
    EXPECT_FALSE(printed.result) << at;
    EXPECT_EQ(printed.standard_error, tampered_message) << at;
    EXPECT_FALSE(exists("out")) << at;
  }
}

TEST_F(file_functions, validity_is_answered_silently_and_writes_nothing) {
  write("empty", "");
  write("text", "plain text, not an envelope");
  write("marker_only", "\x05");
  // Content that comes from encryptFiveTimes and still must not count as valid, in line with
  // encryptFile refusing an empty input.
  write("empty_plain_text", jami::encryptFiveTimes(""));
  write("sealed", jami::encryptFiveTimes("x"));
  auto names_before = folder.contents();

  // The name missing is never written, so it stands for a file that does not exist.
  for (const char* invalid : {"missing", "empty", "text", "marker_only", "empty_plain_text"}) {
    auto printed = validate(invalid);
    EXPECT_FALSE(printed.result) << invalid;
    EXPECT_EQ(printed.standard_output + printed.standard_error, "") << invalid;
  }
  auto printed = validate("sealed");
  EXPECT_TRUE(printed.result);
  EXPECT_EQ(printed.standard_output + printed.standard_error, "");
  EXPECT_EQ(folder.contents(), names_before);
}

// What verify tells apart: a file that is not intact from one that could not be read.
TEST_F(file_functions, verification_tells_an_unreadable_file_from_one_that_is_not_intact) {
  using detail::file_verdict;
  write("sealed", jami::encryptFiveTimes("x"));
  write("empty", "");
  write("text", "plain text, not an envelope");
  write("marker_only", "\x05");
  write("empty_plain_text", jami::encryptFiveTimes(""));
  // POSIX lets a folder be opened for reading and fails the read itself, so this case needs the
  // read error reported as well as the open error.
  std::filesystem::create_directory(path("folder"));
  struct verification_case {
    const char* name;
    file_verdict verdict;
    // Compared for unreadable files alone; the other rows leave it empty.
    std::errc reason;
  };
  for (auto c :
       {verification_case{"sealed", file_verdict::intact, {}},
        verification_case{"empty", file_verdict::not_intact, {}},
        verification_case{"text", file_verdict::not_intact, {}},
        verification_case{"marker_only", file_verdict::not_intact, {}},
        verification_case{"empty_plain_text", file_verdict::not_intact, {}},
        verification_case{"missing", file_verdict::unreadable,
                          std::errc::no_such_file_or_directory},
        verification_case{"folder", file_verdict::unreadable, std::errc::is_a_directory}}) {
    auto verification = printed_verification(c.name);
    EXPECT_EQ(verification.verdict, c.verdict) << c.name;
    if (c.verdict == file_verdict::unreadable) {
      EXPECT_TRUE(is_reason(verification.reason, c.reason))
          << c.name << ": " << verification.reason;
    } else {
      // A file that could be read must carry no reason, whether or not it is intact.
      EXPECT_EQ(verification.reason, "") << c.name;
    }
  }
}

}  // namespace
}  // namespace gongjv::testing

// The file functions' descriptive names are their first names: over the same files, the same
// answer, the same output, the same line printed and the same codes.
#include <gtest/gtest.h>

#include <functional>
#include <gongjv>
#include <iostream>
#include <ostream>
#include <string>
#include <system_error>

#include "jami/files/file_functions.h"

namespace gongjv::testing {
namespace {

// A call from input to output, both paths.
using file_call = std::function<bool(const std::string&, const std::string&)>;

// Both callables take the same two paths, so one loop can drive every pair; name is there only for
// the failure message.
struct name_case {
  const char* name;
  file_call first, descriptive;
};

// What a call left: its answer, what it printed, what output holds, and the codes of the quiet
// forms (written into the text by the calls that take them).
struct left_behind {
  bool result = false;
  std::string printed;
  // Holds the text "(none)" when the call made no file, so a missing output differs from an empty
  // one.
  std::string output;
  // Compares all three members, so a difference in the answer, the printed text or a single output
  // byte is enough to fail.
  friend bool operator==(const left_behind&, const left_behind&) = default;
};
// gtest calls this when a comparison fails. Only the size of the output is shown, so two outputs
// of equal length with different bytes print alike.
void PrintTo(const left_behind& left, std::ostream* out) {
  *out << (left.result ? "true" : "false") << ", printed \"" << left.printed << "\", output "
       << left.output.size() << " bytes";
}

// Turns the codes into text, so that they are compared as part of what was printed.
std::string codes(const std::error_code& step, const std::error_code& why) {
  return " [" + step.message() + " / " + why.message() + "]";
}

class file_names : public file_functions {
 protected:
  void SetUp() override {
    write("plain", "some bytes");
    write("empty", "");
    // The decrypting and validating cases need one real envelope as input; ASSERT stops the test
    // here if it can't be made.
    ASSERT_TRUE(jami::encryptFile(path("plain"), path("plain.enc")));
  }
  left_behind run(const file_call& call, const std::string& input) {
    // Both names write to the same path, so without this a file left by the first call could pass
    // for the second's output. Removing a file that isn't there is no error.
    std::filesystem::remove(path("out"));
    // The codes a case writes to std::cerr inside the call are captured together with the
    // function's own line.
    const auto printed_result = printed([&] { return call(path(input), path("out")); });
    return {printed_result.result, printed_result.standard_output + printed_result.standard_error,
            exists("out") ? read("out") : "(none)"};
  }
};

TEST_F(file_names, answer_as_the_first_names_do) {
  std::error_code step, why;
  const name_case cases[] = {
      {"encryptFile", [](auto& in, auto& out) { return jami::encryptFile(in, out); },
       [](auto& in, auto& out) { return jami::encrypt_file(in, out); }},
      {"decryptFile", [](auto& in, auto& out) { return jami::decryptFile(in, out); },
       [](auto& in, auto& out) { return jami::decrypt_file(in, out); }},
      {"encryptFile with a code",
       [&](auto& in, auto& out) {
         const bool done = jami::encryptFile(in, out, step);
         // This form gives no second code, so an empty one fills its place, on both sides alike.
         std::cerr << codes(step, {});
         return done;
       },
       [&](auto& in, auto& out) {
         const bool done = jami::encrypt_file(in, out, step);
         std::cerr << codes(step, {});
         return done;
       }},
      {"decryptFile with a code",
       [&](auto& in, auto& out) {
         const bool done = jami::decryptFile(in, out, step);
         std::cerr << codes(step, {});
         return done;
       },
       [&](auto& in, auto& out) {
         const bool done = jami::decrypt_file(in, out, step);
         std::cerr << codes(step, {});
         return done;
       }},
      {"encryptFile with two codes",
       [&](auto& in, auto& out) {
         const bool done = jami::encryptFile(in, out, step, why);
         std::cerr << codes(step, why);
         return done;
       },
       [&](auto& in, auto& out) {
         const bool done = jami::encrypt_file(in, out, step, why);
         std::cerr << codes(step, why);
         return done;
       }},
      {"decryptFile with two codes",
       [&](auto& in, auto& out) {
         const bool done = jami::decryptFile(in, out, step, why);
         std::cerr << codes(step, why);
         return done;
       },
       [&](auto& in, auto& out) {
         const bool done = jami::decrypt_file(in, out, step, why);
         std::cerr << codes(step, why);
         return done;
       }},
      {"isEncryptedFileValid", [](auto& in, auto&) { return jami::isEncryptedFileValid(in); },
       [](auto& in, auto&) { return jami::is_encrypted_file_valid(in); }},
  };
  for (const auto& c : cases) {
    // SetUp never makes "missing", so that input takes the path of a file that can't be opened.
    for (const char* input : {"plain", "plain.enc", "empty", "missing"}) {
      // The first name's result is the expectation, failures included. The encrypting pairs can
      // match only while equal input gives equal bytes.
      const auto expected = run(c.first, input);
      EXPECT_EQ(run(c.descriptive, input), expected) << c.name << " of " << input;
    }
  }
}

}  // namespace
}  // namespace gongjv::testing

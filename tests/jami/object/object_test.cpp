/*
 * Checks a jami object against the static encryptToHex: jiami and jiemi return a result, jiami_zj
 * and jiemi_zj store it in text, and pdjiemi only answers whether a text decrypts. One table of
 * plain texts is sent there and back; one table of undecryptable texts must give false from
 * pdjiemi and end the process in the decrypting members.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <gongjv>
#include <ostream>
#include <string>

namespace gongjv {
namespace {

// Anchored at both ends, so this message must be all that the process writes to standard error.
const char* const cannot_decrypt = "^jami: 无法解密: 文本不是有效的密文\n$";

std::string lower_case(std::string text) {
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

struct plain_case {
  const char* name;
  std::string plain;
};
// gtest prints a parameter through this overload, so a failure shows the name and not raw bytes.
void PrintTo(const plain_case& c, std::ostream* out) {
  *out << c.name;
}

class object_with_plain_text : public ::testing::TestWithParam<plain_case> {};

TEST_P(object_with_plain_text, encrypts_to_a_hex_form_that_decrypts_back_and_keeps_its_text) {
  const std::string& plain = GetParam().plain;
  jami object(plain);
  std::string hex = object.jiami();
  EXPECT_EQ(object.text, plain);
  EXPECT_EQ(hex, jami::encryptToHex(plain));
  // Two digits for each byte and 12 more for the envelope: "x" gives 14 digits, the 303-byte case
  // 618.
  EXPECT_EQ(hex.size(), 2 * plain.size() + 12);

  EXPECT_TRUE(object.pdjiemi(hex));
  EXPECT_TRUE(object.jiemi(hex) == plain);
  EXPECT_TRUE(jami(lower_case(hex)).jiemi() == plain);
  EXPECT_EQ(object.text, plain);
}

TEST_P(object_with_plain_text, in_place_members_nest_and_undo_each_other) {
  const std::string& plain = GetParam().plain;
  jami object(plain);
  object.jiami_zj();
  EXPECT_EQ(object.text, jami::encryptToHex(plain));
  EXPECT_TRUE(object.pdjiemi());
  // Encrypting hex again treats its digits as plain text, so "x" grows to 14, 40, then 92 digits;
  // three decryptions must peel off the three layers.
  object.jiami_zj();
  object.jiami_zj();
  object.jiemi_zj();
  object.jiemi_zj();
  object.jiemi_zj();
  EXPECT_TRUE(object.text == plain);
}

TEST_P(object_with_plain_text, members_that_take_an_argument_neither_read_nor_change_text) {
  const std::string& plain = GetParam().plain;
  const std::string hex = jami::encryptToHex(plain);
  // A member that used the held text instead of its argument would fail on the empty or the
  // non-hex one.
  for (const std::string& held : {std::string(), std::string("zz not hex"), hex}) {
    jami object(held);
    EXPECT_EQ(object.jiami(plain), hex);
    EXPECT_TRUE(object.pdjiemi(hex));
    EXPECT_TRUE(object.jiemi(hex) == plain);
    EXPECT_EQ(object.text, held);
  }
}

// The explicit length keeps the bytes after the first NUL.
INSTANTIATE_TEST_SUITE_P(jami_object, object_with_plain_text,
                         ::testing::Values(plain_case{"one_byte", "x"},
                                           plain_case{"with_nul_bytes", std::string("\0a\0\0", 4)},
                                           plain_case{"only_markers", std::string(9, '\x05')},
                                           plain_case{"chinese", "你好，世界"},
                                           plain_case{"longer_than_256",
                                                      std::string(300, '\xFF') + "end"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(jami_object, an_empty_text_encrypts_to_05_which_does_not_decrypt) {
  jami object;
  EXPECT_EQ(object.text, "");
  EXPECT_EQ(object.jiami(), "05");
  EXPECT_FALSE(object.pdjiemi());
  object.jiami_zj();
  EXPECT_EQ(object.text, "05");
  EXPECT_FALSE(object.pdjiemi());
}

std::string with_one_digit_changed() {
  std::string hex = jami::encryptToHex("plain");
  // The sixth digit lies behind the marker, and the swap always changes it, so length, marker and
  // digits stay well formed and only the checksum can object.
  hex[5] = hex[5] == '7' ? '8' : '7';
  return hex;
}

// Texts that are not decryptable: pdjiemi says so and goes on, the decrypting members end the
// process with status 1 and say why on standard error.
struct undecryptable_case {
  const char* name;
  std::string text;
};
void PrintTo(const undecryptable_case& c, std::ostream* out) {
  *out << c.name;
}

class undecryptable_text : public ::testing::TestWithParam<undecryptable_case> {};

TEST_P(undecryptable_text, is_answered_false_by_pdjiemi) {
  EXPECT_FALSE(jami(GetParam().text).pdjiemi());
  EXPECT_FALSE(jami().pdjiemi(GetParam().text));
}

TEST_P(undecryptable_text, ends_the_process_with_status_1_in_jiemi) {
  const jami object(GetParam().text);
  // EXPECT_EXIT makes the call in a child process, so the exit does not end the test program.
  EXPECT_EXIT(object.jiemi(), ::testing::ExitedWithCode(1), cannot_decrypt);
}

TEST_P(undecryptable_text, ends_the_process_with_status_1_in_jiemi_of_an_argument) {
  // The held text is valid: decrypting it by mistake would not exit, and the test would fail.
  const jami object(jami::encryptToHex("a valid text held"));
  EXPECT_EXIT(object.jiemi(GetParam().text), ::testing::ExitedWithCode(1), cannot_decrypt);
}

TEST_P(undecryptable_text, ends_the_process_with_status_1_in_jiemi_zj) {
  jami object(GetParam().text);
  EXPECT_EXIT(object.jiemi_zj(), ::testing::ExitedWithCode(1), cannot_decrypt);
}

// Each case breaks one rule and keeps the others where it can: "05" and twelve G have the 14
// digits of a one-byte text, and the 06 marker leaves the length as it was.
INSTANTIATE_TEST_SUITE_P(
    jami_object, undecryptable_text,
    ::testing::Values(undecryptable_case{"empty", ""},
                      undecryptable_case{"odd_length", jami::encryptToHex("plain").substr(1)},
                      undecryptable_case{"not_a_digit", "05" + std::string(12, 'G')},
                      undecryptable_case{"envelope_of_the_empty_text", "05"},
                      undecryptable_case{"wrong_marker",
                                         "06" + jami::encryptToHex("plain").substr(2)},
                      undecryptable_case{"checksum_fails", with_one_digit_changed()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gongjv

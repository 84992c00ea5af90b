// jami's descriptive names are its first names: one table of inputs through both gives the same
// answers, the same failures (a throw, an empty answer, nothing), and the same promise not to
// throw.
#include <gtest/gtest.h>

#include <functional>
#include <gongjv>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gongjv {
namespace {

using namespace std::string_literals;

// The three overloads turn answers of different types into one text that can be compared and kept
// in a set. Pass a std::string, not a literal: a const char* converts to bool before it converts
// to std::string and would show as "true".
std::string shown(bool answer) {
  return answer ? "true" : "false";
}
// Hex keeps zero and control bytes visible in a failure message. The quotes keep an empty answer,
// shown as "", apart from the unquoted "nothing" of an empty optional.
std::string shown(const std::string& answer) {
  return "\"" + jami::toHex(answer) + "\"";
}
std::string shown(const std::optional<std::string>& answer) {
  return answer ? shown(*answer) : "nothing";
}
// What a call gave, or what it threw.
template <class Call>
std::string outcome(Call call) {
  // Only the message of an exception is kept, not its type, so two names agree when they throw
  // with the same what(). Something not derived from std::exception passes through and fails the
  // test.
  try {
    return shown(call());
  } catch (const std::exception& e) {
    return "threw "s + e.what();
  }
}

// These two must stay above the inputs table: objects at namespace scope in one source file are
// initialized in the order of their definitions, and the table copies both.
const std::string abc_envelope = jami::encryptFiveTimes("abc"s);
const std::string abc_round = jami::encryptOnce("abc"s);
// Flips one bit of the middle byte, so the text must not be empty. In a hex text this always
// leaves a character that is no digit: '0' to '9' become 0x20 to 0x29, and 'A' to 'F' become 'Q'
// to 'V'.
std::string damaged(std::string bytes) {
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
  return bytes;
}

// Plain texts, rounds, envelopes and hex forms, whole and damaged: every function gets each.
const std::string inputs[] = {
    "",
    "abc",
    "\0a\0"s,
    "\x05"s,
    abc_round,
    damaged(abc_round),
    abc_envelope,
    damaged(abc_envelope),
    jami::encryptToHex("abc"),
    "05",
    "0123456789abcdef",
    damaged(jami::encryptToHex("meet at noon")),
    "zz",
    "050",
};

// The same call under both names, each reduced to a text by outcome or shown. The name only labels
// failures.
struct name_case {
  const char* name;
  std::function<std::string(const std::string&)> first, descriptive;
};

TEST(jami_descriptive_names, answer_as_the_first_names_do) {
  // The rows with an argument call the member on an object that holds "held", so only the argument
  // varies. A member that answered from its held text would give one answer for every input and
  // fail the check on distinct answers below.
  const name_case cases[] = {
      {"encryptOnce",
       [](const std::string& s) { return outcome([&] { return jami::encryptOnce(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::encrypt_once(s); }); }},
      {"decryptOnce",
       [](const std::string& s) { return outcome([&] { return jami::decryptOnce(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::decrypt_once(s); }); }},
      {"tryDecryptOnce",
       [](const std::string& s) { return outcome([&] { return jami::tryDecryptOnce(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::try_decrypt_once(s); }); }},
      {"encryptFiveTimes",
       [](const std::string& s) { return outcome([&] { return jami::encryptFiveTimes(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::encrypt_five_times(s); }); }},
      {"decryptFiveTimes",
       [](const std::string& s) { return outcome([&] { return jami::decryptFiveTimes(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::decrypt_five_times(s); }); }},
      {"tryDecryptFiveTimes",
       [](const std::string& s) { return outcome([&] { return jami::tryDecryptFiveTimes(s); }); },
       [](const std::string& s) {
         return outcome([&] { return jami::try_decrypt_five_times(s); });
       }},
      {"toHex", [](const std::string& s) { return outcome([&] { return jami::toHex(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::to_hex(s); }); }},
      {"fromHex", [](const std::string& s) { return outcome([&] { return jami::fromHex(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::from_hex(s); }); }},
      {"canDecryptHex",
       [](const std::string& s) { return outcome([&] { return jami::canDecryptHex(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::can_decrypt_hex(s); }); }},
      {"encryptToHex",
       [](const std::string& s) { return outcome([&] { return jami::encryptToHex(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::encrypt_to_hex(s); }); }},
      {"decryptFromHex",
       [](const std::string& s) { return outcome([&] { return jami::decryptFromHex(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::decrypt_from_hex(s); }); }},
      {"tryDecryptFromHex",
       [](const std::string& s) { return outcome([&] { return jami::tryDecryptFromHex(s); }); },
       [](const std::string& s) { return outcome([&] { return jami::try_decrypt_from_hex(s); }); }},
      {"jiami()", [](const std::string& s) { return outcome([&] { return jami(s).jiami(); }); },
       [](const std::string& s) { return outcome([&] { return jami(s).encrypt(); }); }},
      {"jiami(s)",
       [](const std::string& s) { return outcome([&] { return jami("held").jiami(s); }); },
       [](const std::string& s) { return outcome([&] { return jami("held").encrypt(s); }); }},
      {"jiami_zj",
       [](const std::string& s) {
         // The member's result is what it leaves in text, so that is what gets compared. No
         // outcome wraps this call, so an exception here would fail the test instead of becoming
         // an answer.
         jami object(s);
         object.jiami_zj();
         return shown(object.text);
       },
       [](const std::string& s) {
         jami object(s);
         object.encrypt_in_place();
         return shown(object.text);
       }},
      {"pdjiemi()", [](const std::string& s) { return outcome([&] { return jami(s).pdjiemi(); }); },
       [](const std::string& s) { return outcome([&] { return jami(s).can_decrypt(); }); }},
      {"pdjiemi(s)",
       [](const std::string& s) { return outcome([&] { return jami("held").pdjiemi(s); }); },
       [](const std::string& s) { return outcome([&] { return jami("held").can_decrypt(s); }); }},
  };
  for (const auto& c : cases) {
    std::set<std::string> answers;
    for (const auto& input : inputs) {
      // The first name sets the expectation, and its answers are collected to show that the inputs
      // reach more than one result.
      const std::string expected = c.first(input);
      EXPECT_EQ(c.descriptive(input), expected) << c.name << " of " << shown(input);
      answers.insert(expected);
    }
    // Two names that both gave one constant answer would agree on everything and prove nothing, so
    // each function has to give at least two different answers over the table.
    EXPECT_GT(answers.size(), 1u) << c.name << ": the inputs tell nothing apart";
  }
}

// The decrypting members end the process where the input does not decrypt, and give the plain
// text where it does, under either name.
TEST(jami_descriptive_names, decrypt_or_exit_as_jiemi_does) {
  const std::string hex = jami::encryptToHex("abc");
  EXPECT_EQ(jami(hex).decrypt_or_exit(), jami(hex).jiemi());
  // The text "held" is no hex envelope, so getting "abc" shows that the argument is decrypted and
  // not the text of the object.
  EXPECT_EQ(jami("held").decrypt_or_exit(hex), "abc");
  jami object(hex);
  object.decrypt_in_place_or_exit();
  EXPECT_EQ(object.text, "abc");

  // The anchors make this the whole of what the process writes to stderr, one line and its
  // newline, so an extra message fails as well.
  const char* const cannot_decrypt = "^jami: 无法解密: 文本不是有效的密文\n$";
  EXPECT_EXIT(jami("05").decrypt_or_exit(), ::testing::ExitedWithCode(1), cannot_decrypt);
  // The reverse of the success above: the object holds a good envelope, yet the bad argument
  // decides and the process must exit.
  EXPECT_EXIT(jami(hex).decrypt_or_exit("zz"), ::testing::ExitedWithCode(1), cannot_decrypt);
  EXPECT_EXIT(jami("050").decrypt_in_place_or_exit(), ::testing::ExitedWithCode(1), cannot_decrypt);
}

// What the first names promise not to throw (decryptFiveTimes, canDecryptHex, decryptFromHex),
// the descriptive ones promise too, for a std::string and for a view.
template <class Text>
constexpr bool decrypting_never_throws(const Text* text) {
  // The noexcept operator only inspects its operand and never runs it, so the null pointers passed
  // below are not dereferenced. It covers the argument conversion too: a view that first had to be
  // copied into a std::string would make the answer false.
  const bool envelope = noexcept(jami::decrypt_five_times(*text));
  const bool check = noexcept(jami::can_decrypt_hex(*text));
  const bool hex_form = noexcept(jami::decrypt_from_hex(*text));
  return envelope && check && hex_form;
}
static_assert(decrypting_never_throws(static_cast<const std::string*>(nullptr)));
static_assert(decrypting_never_throws(static_cast<const std::string_view*>(nullptr)));

}  // namespace
}  // namespace gongjv

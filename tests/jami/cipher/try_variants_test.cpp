// The decrypting variants for code that handles failure itself: the empty text is an answer,
// not a failure, and a text that does not decrypt is nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <gongjv>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gongjv {
namespace {

using namespace std::string_literals;

// The damaged copy below is built from this one, so this has to stay first: globals in one source
// file are initialised in the order of their definitions.
const std::string abc_envelope = jami::encryptFiveTimes("abc"s);
const std::string damaged_abc_envelope = [] {
  std::string damaged = abc_envelope;
  // Index 0 holds the marker, so a flip at index 4 leaves the marker intact and the refusal has to
  // come from undoing the rounds.
  damaged[4] = static_cast<char>(damaged[4] ^ 0x10);
  return damaged;
}();

std::string lower_case(std::string text) {
  // std::tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct try_case {
  const char* name;
  std::string input;
  // std::nullopt stands for a refused input, while an empty string is a successful result; the
  // tests below depend on the two staying distinct.
  std::optional<std::string> plain;
};

TEST(tryDecryptFiveTimes, tells_the_empty_text_from_what_is_no_envelope) {
  const try_case cases[] = {
      {"the empty text's envelope", "\x05"s, ""s},
      {"a text's envelope", abc_envelope, "abc"s},
      {"a text holding NUL bytes", jami::encryptFiveTimes("\0a\0"s), "\0a\0"s},
      {"nothing at all", "", std::nullopt},
      {"one byte other than the marker", "\x06"s, std::nullopt},
      {"a damaged envelope", damaged_abc_envelope, std::nullopt},
      {"an envelope cut short", abc_envelope.substr(0, abc_envelope.size() - 1), std::nullopt},
  };
  for (const auto& c : cases) {
    // An optional holding "" does not equal std::nullopt, so this line catches a mix-up of the two
    // that the next check lets through.
    EXPECT_EQ(jami::tryDecryptFiveTimes(c.input), c.plain) << c.name;
    // The printing form cannot tell the first from the last rows; this one must agree otherwise.
    EXPECT_EQ(jami::decryptFiveTimes(c.input), c.plain.value_or("")) << c.name;
  }
}

// Lower-case digits are accepted, but a trailing line end is not: the decode command takes one,
// the library function does not. The damaged envelope's form consists of valid digits, so it is
// refused only after the hex has been read.
TEST(tryDecryptFromHex, tells_the_empty_text_from_what_is_no_hex_form) {
  const try_case cases[] = {
      {"the empty text's form", "05", ""s},
      {"a text's form", jami::encryptToHex("abc"), "abc"s},
      {"a text's form in lower case", lower_case(jami::encryptToHex("abc")), "abc"s},
      {"not hex digits", "zz", std::nullopt},
      {"nothing at all", "", std::nullopt},
      {"an odd count of digits", "050", std::nullopt},
      {"the form with a line end", jami::encryptToHex("abc") + "\n", std::nullopt},
      {"a damaged envelope's form", jami::toHex(damaged_abc_envelope), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jami::tryDecryptFromHex(c.input), c.plain) << c.name;
    EXPECT_EQ(jami::decryptFromHex(c.input), c.plain.value_or("")) << c.name;
  }
}

// A single round carries no marker, so empty input decrypts to the empty text here, whereas
// tryDecryptFiveTimes gives nothing for it.
TEST(tryDecryptOnce, gives_nothing_where_decryptOnce_throws) {
  const std::string round = jami::encryptOnce("abc"s);
  std::string damaged = round;
  damaged[0] = static_cast<char>(damaged[0] ^ 0x01);
  const try_case cases[] = {
      {"a round", round, "abc"s},
      {"a round of NUL bytes", jami::encryptOnce("\0\0"s), "\0\0"s},
      {"nothing at all", "", ""s},
      {"a checksum alone, of nothing", "\0"s, ""s},
      {"a checksum alone that does not hold", "\x01"s, std::nullopt},
      {"a damaged byte", damaged, std::nullopt},
      {"a round cut short", round.substr(0, round.size() - 1), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jami::tryDecryptOnce(c.input), c.plain) << c.name;
    // This asks whether a value is present, not whether it is empty, so the rows expecting "" also
    // take the branch that must not throw.
    if (c.plain) {
      EXPECT_EQ(jami::decryptOnce(c.input), *c.plain) << c.name;
    } else {
      EXPECT_THROW((void)jami::decryptOnce(c.input), std::runtime_error) << c.name;
    }
  }
}

// A caller may rely on the view forms failing as the string forms do: by value, never throwing.
static_assert(noexcept(jami::decryptFiveTimes(std::string_view())));
// The operand of noexcept is not evaluated, so nothing is decrypted and a lost noexcept stops the
// build. The argument is spelled as a std::string_view to pick that overload.
static_assert(noexcept(jami::canDecryptHex(std::string_view())));
static_assert(noexcept(jami::decryptFromHex(std::string_view())));

TEST(string_view_arguments, fail_by_value_as_the_string_forms_do) {
  // Every input goes to both the envelope and the hex functions, so a new one has to be invalid as
  // either. The damaged envelope, for example, begins with byte 5, which is no hex digit. The
  // listed strings live until the loop ends, which keeps the view valid.
  for (const std::string& bad :
       {""s, "zz"s, "050"s, "\x06"s, damaged_abc_envelope, jami::toHex(damaged_abc_envelope)}) {
    const std::string_view view = bad;
    EXPECT_EQ(jami::decryptFiveTimes(view), "");
    EXPECT_EQ(jami::decryptFromHex(view), "");
    EXPECT_FALSE(jami::canDecryptHex(view));
  }
}

TEST(string_view_arguments, give_what_the_same_bytes_in_a_std_string_give) {
  // The NUL in the middle shows that lengths are carried along: all three bytes must count, where
  // reading up to a terminator would give just "a".
  const std::string text = "a\0b"s;
  const std::string_view view = text;
  const std::string hex = jami::encryptToHex(text);
  // A literal, a std::string and a std::string_view, each to its one overload.
  EXPECT_EQ(jami::encryptToHex("a"), jami::encryptToHex("a"s));
  EXPECT_EQ(jami::encryptToHex(view), hex);
  EXPECT_EQ(jami::decryptFromHex(std::string_view(hex)), text);
  EXPECT_EQ(jami::encryptFiveTimes(view), jami::encryptFiveTimes(text));
  EXPECT_EQ(jami::decryptFiveTimes(std::string_view(abc_envelope)), "abc");
  EXPECT_EQ(jami::toHex(view), jami::toHex(text));
  EXPECT_EQ(jami::fromHex(std::string_view("0a0B")), "\x0a\x0b"s);
  EXPECT_TRUE(jami::canDecryptHex(std::string_view(hex)));
  // The string from encryptOnce lives until the end of the full expression, long enough for this
  // call; a view of it kept in a variable would dangle.
  EXPECT_EQ(jami::decryptOnce(std::string_view(jami::encryptOnce(view))), text);
  EXPECT_EQ(jami::encryptFiveTimes(view).size(), text.size() + jami::envelope_overhead);
}

// A view is read where it lies and no further: cut from the middle of a longer text, each
// function gives what a std::string of exactly its bytes gives.
TEST(string_view_arguments, read_no_byte_beyond_their_end) {
  const std::string hex = jami::toHex(abc_envelope);
  // For an envelope of n bytes the hex form starts at 1 and the envelope at 1 + 2n. Each view thus
  // has foreign bytes on both sides, and reading past the hex would meet the marker byte, which is
  // no digit.
  const std::string around = "0" + hex + abc_envelope + "0";
  // The substr is taken on a view, which points into around; std::string::substr would return a
  // temporary and leave the view dangling.
  const std::string_view hex_view = std::string_view(around).substr(1, hex.size());
  const std::string_view envelope_view =
      std::string_view(around).substr(1 + hex.size(), abc_envelope.size());
  EXPECT_EQ(jami::decryptFromHex(hex_view), "abc");
  EXPECT_TRUE(jami::canDecryptHex(hex_view));
  EXPECT_EQ(jami::fromHex(hex_view), abc_envelope);
  EXPECT_EQ(jami::decryptFiveTimes(envelope_view), "abc");
  EXPECT_EQ(jami::encryptFiveTimes(envelope_view), jami::encryptFiveTimes(abc_envelope));
  EXPECT_EQ(jami::encryptToHex(envelope_view), jami::encryptToHex(abc_envelope));
  EXPECT_EQ(jami::toHex(envelope_view), hex);
  const std::string round = jami::encryptOnce(abc_envelope);
  EXPECT_EQ(jami::encryptOnce(envelope_view), round);
  // Framed by one byte on each side, so the view starts at 1 and must end before the last byte for
  // the checksum to hold.
  const std::string round_around = "\x01" + round + "\x01";
  EXPECT_EQ(jami::decryptOnce(std::string_view(round_around).substr(1, round.size())),
            abc_envelope);
}

}  // namespace
}  // namespace gongjv

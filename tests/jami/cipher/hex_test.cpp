/*
 * Tests the hex form at three levels: toHex and fromHex on whole texts, detail::hex_reader on
 * texts that arrive in pieces, and the envelope functions on top. fromHex answers a bad text with
 * an empty string and takes no line ending, while the reader allows a single "\n" or "\r\n" at the
 * end and reports refusal through complete(). For the reader, cuttings lists the places to cut a
 * text and read_in_pieces feeds the pieces in order, so that state carried between calls is put to
 * the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <gongjv>
#include <optional>
#include <string>
#include <vector>

#include "every_path.h"
#include "jami/hex_form.h"
#include "reference.h"

namespace gongjv {
namespace {

using namespace std::string_literals;

class hex_path : public testing::every_path {};
GONGJV_ON_EVERY_PATH(hex_path);

TEST_P(hex_path, toHex_writes_two_upper_case_digits_per_byte) {
  EXPECT_EQ(jami::toHex("\x00\xAB\xFF"s), "00ABFF");
  EXPECT_EQ(jami::toHex(""), "");
  std::string all(256, '\0');
  for (int v = 0; v < 256; ++v) all[v] = static_cast<char>(v);
  const std::string text = jami::toHex(all);
  ASSERT_EQ(text.size(), 512u);
  // The high half of the byte comes first: 171 is 0xAB, so v >> 4 = 10 gives 'A' and v & 15 = 11
  // gives 'B'.
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(text.substr(2 * v, 2),
              "0123456789ABCDEF"s.substr(v >> 4, 1) + "0123456789ABCDEF"s[v & 15]);
  }
}

TEST_P(hex_path, fromHex_reads_either_case_in_either_position) {
  for (const char* text : {"00abFF", "00ABFF", "00AbfF", "00aBff"}) {
    EXPECT_EQ(jami::fromHex(text), "\x00\xAB\xFF"s) << text;
  }
  EXPECT_EQ(jami::fromHex("0123456789ABCDEFabcdef"),
            "\x01\x23\x45\x67\x89\xAB\xCD\xEF\xAB\xCD\xEF"s);
  EXPECT_EQ(jami::fromHex(""), "");
}

// Besides odd lengths, signs and white space, the texts use the neighbours of the digit ranges:
// '/' and ':' around 0-9, '@' and 'G' around A-F, '`' and 'g' at the lower-case letters. The valid
// digits before the bad character must not come back as a partial answer.
TEST_P(hex_path, fromHex_rejects_the_whole_text_for_one_bad_character) {
  for (const std::string& text :
       {"0"s, "0123456"s, "0G"s, "G0"s, "0x1F"s, "0A  "s, " 0A0"s, "0A\n"s, "00ABF\x80"s,
        "\xC3\xA9"
        "0A"s,
        "+1"s, "0A0B0C0D0E0F0g"s, "0A0B0C0D0E0F/0"s, "0A0B0C0D0E0F:0"s, "0A0B0C0D0E0F@0"s,
        "0A0B0C0D0E0F`0"s, "0A0B0C0D0E0FG0"s, std::string(2, '\0')}) {
    EXPECT_EQ(jami::fromHex(text), "") << text;
  }
}

// Every byte value at every place of a text long enough for whole blocks and a tail.
TEST_P(hex_path, fromHex_takes_a_byte_value_only_when_it_is_a_digit) {
  const std::string digits = "0123456789ABCDEFabcdef";
  const std::string valid = jami::toHex(testing::random_bytes(100, 3));
  for (int c = 0; c < 256; ++c) {
    const bool digit = digits.find(static_cast<char>(c)) != std::string::npos;
    // The text has 200 digits, and each place takes all 256 values in turn. The size alone tells
    // the outcome: 100 bytes when accepted, 0 when refused.
    for (std::size_t at = 0; at < valid.size(); ++at) {
      std::string text = valid;
      text[at] = static_cast<char>(c);
      ASSERT_EQ(jami::fromHex(text).size(), digit ? 100u : 0u) << "byte " << c << " at " << at;
    }
  }
}

TEST_P(hex_path, fromHex_inverts_toHex) {
  for (std::size_t n : {1u, 2u, 31u, 64u, 1000u}) {
    const std::string bytes = testing::random_bytes(n, static_cast<std::uint32_t>(n));
    EXPECT_EQ(jami::fromHex(jami::toHex(bytes)), bytes);
  }
  EXPECT_EQ(jami::fromHex(jami::toHex(std::string(9, '\0'))), std::string(9, '\0'));
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The text fed to a hex_reader in the pieces that cutting it at the given places makes: the
// bytes it spells, or nothing when the reader refuses it.
std::optional<std::string> read_in_pieces(const std::string& text,
                                          const std::vector<std::size_t>& cuts) {
  detail::hex_reader reader;
  std::string bytes(text.size() / 2 + 1, '\0');
  std::size_t size = 0, from = 0;
  std::vector<std::size_t> ends = cuts;
  // The end of the text is the last cut, so the remainder is fed as well. The cuts must be in
  // ascending order, since to - from is unsigned and would wrap.
  ends.push_back(text.size());
  for (const std::size_t to : ends) {
    // Each piece is written behind the bytes already spelled, and size grows by what take returns.
    // A cut may fall between the two digits of a byte, so the reader has to remember the first one
    // until the next call.
    size += reader.take(text.data() + from, to - from,
                        reinterpret_cast<unsigned char*>(bytes.data()) + size);
    from = to;
  }
  // Asked only after the last piece, because an odd number of digits or a lone "\r" can still be
  // completed by a later one.
  if (!reader.complete()) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

// Every way of cutting the text in two, and one byte at a time.
std::vector<std::vector<std::size_t>> cuttings(const std::string& text) {
  std::vector<std::vector<std::size_t>> all;
  std::vector<std::size_t> every_byte;
  // The places 0 and text.size() are included, which produces empty pieces, so take is also called
  // with length 0. For "AB" the cuttings are {0}, {1}, {2} and {0, 1, 2}.
  for (std::size_t at = 0; at <= text.size(); ++at) {
    all.push_back({at});
    every_byte.push_back(at);
  }
  all.push_back(every_byte);
  return all;
}

TEST_P(hex_path, hex_reader_gives_the_same_bytes_wherever_the_pieces_are_cut) {
  const std::string bytes = testing::random_bytes(150, 9);
  for (const std::string& ending : {""s, "\n"s, "\r\n"s}) {
    // The first 100 digits are lower case and the other 200 upper case, so one text covers both
    // cases and the change between them.
    const std::string text =
        lower(jami::toHex(bytes).substr(0, 100)) + jami::toHex(bytes).substr(100) + ending;
    for (const auto& cuts : cuttings(text)) {
      ASSERT_EQ(read_in_pieces(text, cuts), bytes)
          << "ending " << ending.size() << " cut at " << cuts.front() << " of " << cuts.size();
    }
  }
}

TEST_P(hex_path, hex_reader_refuses_a_text_that_is_not_the_form_wherever_it_is_cut) {
  const std::string valid = jami::toHex(testing::random_bytes(40, 5));
  // Refused are an odd digit, a lone "\r", a second or reversed line ending, a space, digits after
  // the ending, and a newline at the start or in the middle. Among the replaced characters, place
  // 41 is the second digit of a byte, place 0 a first digit and place 79 the very last.
  for (const std::string& text :
       {valid + "A"s, valid + "A\n"s, valid + "\r"s, valid + "\n\r"s, valid + "\n\n"s,
        valid + "\r\r\n"s, valid + " \n"s, valid + "\nAB"s, valid + "\r\nAB"s,
        valid.substr(0, 30) + "\n" + valid.substr(30), valid.substr(0, 41) + "G" + valid.substr(42),
        "G"s + valid.substr(1), valid.substr(0, 79) + "\x80"s, "\n"s + valid}) {
    for (const auto& cuts : cuttings(text)) {
      ASSERT_EQ(read_in_pieces(text, cuts), std::nullopt)
          << text << " cut at " << cuts.front() << " of " << cuts.size();
    }
  }
}

TEST_P(hex_path, envelope_round_trips_in_either_case) {
  for (const std::string& plain :
       {"x"s, "\x00"s, "Hello, World!"s, testing::random_bytes(700, 1)}) {
    const std::string text = jami::encryptToHex(plain);
    // Two digits for each of the n + 6 envelope bytes: 13 characters of plain text give 38. The
    // empty text is not in the list, as its envelope is the marker alone.
    EXPECT_EQ(text.size(), 2 * plain.size() + 12);
    EXPECT_EQ(text.substr(0, 2), "05");
    EXPECT_EQ(jami::toHex(jami::fromHex(text)), text) << "upper case only";
    for (const std::string& form : {text, lower(text)}) {
      EXPECT_TRUE(jami::canDecryptHex(form));
      EXPECT_EQ(jami::decryptFromHex(form), plain);
    }
  }
}

TEST(hex_envelope, rejects_what_is_not_a_decryptable_envelope) {
  const std::string valid = jami::encryptToHex("abc");
  // "05" is what the empty text encrypts to, yet it counts as not decryptable. The added "00"
  // leaves the XOR of the body at zero, so the outermost checksum still holds and a later round
  // has to refuse it.
  for (const std::string& text :
       {""s, "05"s, jami::encryptToHex(""), "0123456789ABCDEF"s, valid.substr(1), valid + "0"s,
        valid.substr(0, 12), "06" + valid.substr(2), valid.substr(0, 16) + "zz", valid + "00"s}) {
    EXPECT_FALSE(jami::canDecryptHex(text)) << text;
    EXPECT_EQ(jami::decryptFromHex(text), "") << text;
  }
  EXPECT_EQ(jami::encryptToHex(""), "05");
  EXPECT_EQ(valid.size(), 18u);
}

TEST(hex_envelope, shortest_acceptable_text_has_14_characters) {
  // One plain byte makes an envelope of 1 + 6 = 7 bytes, hence 14 digits. Anything shorter is cut
  // off or has an odd length.
  const std::string text = jami::encryptToHex("\x7F");
  ASSERT_EQ(text.size(), 14u);
  EXPECT_TRUE(jami::canDecryptHex(text));
  for (std::size_t size = 0; size < 14; ++size) {
    EXPECT_FALSE(jami::canDecryptHex(text.substr(0, size))) << size;
  }
}

TEST_P(hex_path, every_changed_digit_value_is_caught_and_case_is_not) {
  const std::string text = jami::encryptToHex("tamper me");
  const std::string digits = "0123456789ABCDEF";
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (const char digit : digits) {
      // Writing the same digit again is no change. The other 15 values at each place must all be
      // refused.
      if (digit == text[i]) continue;
      std::string damaged = text;
      damaged[i] = digit;
      ASSERT_FALSE(jami::canDecryptHex(damaged)) << i << digit;
      ASSERT_EQ(jami::decryptFromHex(damaged), "");
    }
    std::string recased = text;
    // Lower-casing leaves 0 to 9 as they are and keeps the value of A to F, so the bytes are the
    // same and the text must still decrypt.
    recased[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(recased[i])));
    EXPECT_EQ(jami::decryptFromHex(recased), "tamper me");
  }
}

}  // namespace
}  // namespace gongjv

/*
 * Pins the single cipher round and the envelope built from five of them: sizes, the marker byte,
 * what is refused, and byte-for-byte agreement with reference_seal and reference_open. The plain
 * tests run once, while those on envelope_path run again for each kernel set that this CPU can
 * run. Opening answers a failure with an empty string, which is also the answer for the envelope
 * of an empty text, so the tests for damage start from texts that are not empty.
 */
#include "jami/envelope.h"

#include <gtest/gtest.h>

#include <gongjv>
#include <string>

#include "every_path.h"
#include "reference.h"

namespace gongjv {
namespace {

using namespace std::string_literals;

// Gives 0 when from is at or past the end. Envelopes are checked from byte 1, since the marker
// takes no part in the checksum.
char xor_of(const std::string& bytes, std::size_t from) {
  char all = 0;
  for (std::size_t i = from; i < bytes.size(); ++i) all ^= bytes[i];
  return all;
}

TEST(rounds, once_adds_one_byte_and_decrypt_once_removes_it) {
  EXPECT_EQ(jami::encryptOnce(""), "");
  EXPECT_EQ(jami::decryptOnce(""), "");
  // A lone zero byte is a valid round around nothing, whereas a lone nonzero byte fails its
  // checksum and throws. The empty input is let through unchanged in both directions.
  EXPECT_EQ(jami::decryptOnce("\x00"s), "");
  EXPECT_THROW(jami::decryptOnce("\x01"), std::runtime_error);
  for (std::size_t n : {1u, 2u, 255u, 256u, 257u}) {
    const std::string x = testing::random_bytes(n, 9);
    const std::string once = jami::encryptOnce(x);
    EXPECT_EQ(once.size(), n + 1);
    EXPECT_EQ(jami::decryptOnce(once), x);
  }
}

TEST(envelope, sizes_marker_and_zero_xor_of_the_body) {
  EXPECT_EQ(jami::encryptFiveTimes(""), "\x05");
  for (std::size_t n : {1u, 3u, 100u, 1000u}) {
    const std::string envelope = jami::encryptFiveTimes(testing::random_bytes(n, 4));
    // One marker byte plus one byte for each of the five rounds. The empty text is the exception:
    // its envelope is the marker alone, 1 byte and not 6.
    EXPECT_EQ(envelope.size(), n + 6);
    EXPECT_EQ(envelope[0], '\x05');
    EXPECT_EQ(xor_of(envelope, 1), 0);
  }
  // Sealing uses no randomness: the same text gives the same envelope, which recorded envelopes
  // depend on.
  const std::string x = testing::random_bytes(50, 8);
  EXPECT_EQ(jami::encryptFiveTimes(x), jami::encryptFiveTimes(x));
}

// Zero bytes must not end the text early, and plain bytes equal to the marker must not be taken
// for one.
TEST(envelope, round_trips_awkward_plain_texts) {
  for (const std::string& plain :
       {"\x00"s, "\x05"s, std::string(10, '\0'), std::string(10, '\x05'), "a\0b"s,
        std::string(300, '\xFF'), testing::random_bytes(1000, 6)}) {
    EXPECT_EQ(jami::decryptFiveTimes(jami::encryptFiveTimes(plain)), plain);
  }
}

TEST(envelope, rejects_short_and_unmarked_input) {
  EXPECT_EQ(jami::decryptFiveTimes(""), "");
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(jami::decryptFiveTimes(std::string(1, static_cast<char>(b))), "");
  }
  // The body stays valid, so the marker alone causes each refusal.
  const std::string envelope = jami::encryptFiveTimes("a valid body");
  for (int marker = 0; marker < 256; ++marker) {
    if (marker == 5) continue;
    std::string remarked = envelope;
    remarked[0] = static_cast<char>(marker);
    EXPECT_EQ(jami::decryptFiveTimes(remarked), "") << marker;
  }
}

// Behind the marker are 1 to 5 bytes, and five rounds remove one byte each, so no plain text can
// be left.
TEST(envelope, every_envelope_of_two_to_six_bytes_opens_to_empty) {
  // Bodies whose checksums hold at every round shrink to nothing; all others fail a checksum.
  for (std::size_t size = 2; size <= 6; ++size) {
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
      std::string envelope = '\x05' + testing::random_bytes(size - 1, seed);
      EXPECT_EQ(jami::decryptFiveTimes(envelope), "");
    }
    std::string zeros = '\x05' + std::string(size - 1, '\0');
    EXPECT_EQ(jami::decryptFiveTimes(zeros), "");
    // The envelope of "x" has 7 bytes, so each of these prefixes lacks at least its last byte.
    EXPECT_EQ(jami::decryptFiveTimes(jami::encryptFiveTimes("x").substr(0, size)), "");
  }
}

class envelope_path : public testing::every_path {};
GONGJV_ON_EVERY_PATH(envelope_path);

TEST_P(envelope_path, every_single_byte_change_is_caught) {
  for (const std::string& plain : {"A"s, "\x00"s, "Hello"s, testing::random_bytes(40, 12)}) {
    const std::string envelope = jami::encryptFiveTimes(plain);
    for (std::size_t i = 0; i < envelope.size(); ++i) {
      // Delta 0 is left out because it changes nothing. Any other delta on a body byte makes the
      // XOR of the body nonzero, and at byte 0 it breaks the marker.
      for (int delta = 1; delta < 256; ++delta) {
        std::string damaged = envelope;
        damaged[i] = static_cast<char>(damaged[i] ^ delta);
        ASSERT_EQ(jami::decryptFiveTimes(damaged), "") << "byte " << i << " xor " << delta;
      }
    }
  }
}

// The envelope functions run their own in-place rounds; they must equal the composition of
// the layers exactly, for every tail after whole blocks and well past the 256-byte position
// period.
TEST_P(envelope_path, equals_the_layer_composition_at_every_length_up_to_1100) {
  for (std::size_t n = 0; n <= 1100; ++n) {
    const std::string plain = testing::random_bytes(n, static_cast<std::uint32_t>(n + 1000));
    const std::string envelope = jami::encryptFiveTimes(plain);
    ASSERT_EQ(envelope, testing::reference_seal(plain)) << "length " << n;
    ASSERT_EQ(jami::decryptFiveTimes(envelope), plain) << "length " << n;
  }
}

// The in-place form that the file functions use: one buffer, the text behind the marker.
TEST_P(envelope_path, in_place_equals_the_layer_composition_at_every_length_up_to_1100) {
  for (std::size_t n = 0; n <= 1100; ++n) {
    const std::string plain = testing::random_bytes(n, static_cast<std::uint32_t>(n + 7));
    // Byte 0 is room for the marker, the text follows, and zeros fill the buffer up to the
    // envelope size. For n = 3 that is 1 + 3 + 5 = 9 bytes. Sealing writes within this buffer, so
    // it must have its full size beforehand.
    std::string buffer = '\0' + plain + std::string(detail::envelope_size(n) - n - 1, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    detail::seal_in_place(bytes, n);
    ASSERT_EQ(buffer, testing::reference_seal(plain)) << "length " << n;
    // Opening works on the same buffer and returns the length of the plain text, which again
    // starts at byte 1. The bytes behind it are not checked.
    ASSERT_EQ(detail::open_in_place(bytes, buffer.size()), n) << "length " << n;
    ASSERT_EQ(buffer.substr(1, n), plain) << "length " << n;
  }
}

TEST_P(envelope_path, equals_the_layer_composition_on_megabytes) {
  // Both sizes are odd, 3145745 and 5242877, so whole blocks always leave a tail.
  for (std::size_t n : {(3u << 20) + 17, (5u << 20) - 3}) {
    const std::string plain = testing::random_bytes(n, static_cast<std::uint32_t>(n));
    const std::string envelope = jami::encryptFiveTimes(plain);
    ASSERT_EQ(envelope, testing::reference_seal(plain));
    ASSERT_EQ(jami::decryptFiveTimes(envelope), plain);
  }
}

TEST_P(envelope_path, fails_at_the_same_round_as_the_composition) {
  // Bodies sealed by fewer than five rounds, and envelopes with two bytes changed by the same
  // delta (which the outer checksum cannot see), get through some rounds and fail in a later
  // one, or not at all.
  for (std::size_t n : {1u, 2u, 7u, 8u, 9u, 31u, 63u, 64u, 65u, 66u, 130u, 200u}) {
    std::string body = testing::random_bytes(n, static_cast<std::uint32_t>(n));
    for (int rounds = 0; rounds <= 5; ++rounds) {
      // The body has been through exactly this many rounds: none on the first pass, all five on
      // the last, where the envelope is a proper one.
      const std::string envelope = '\x05' + body;
      ASSERT_EQ(jami::decryptFiveTimes(envelope), testing::reference_open(envelope));
      for (std::size_t i = 1; i + 1 < envelope.size(); ++i) {
        std::string damaged = envelope;
        // Equal changes cancel in the XOR (0x21 ^ 0x21 = 0), so only an inner round can notice
        // them. The index starts at 1 to leave the marker intact.
        damaged[i] ^= 0x21;
        damaged[i + 1] ^= 0x21;
        ASSERT_EQ(jami::decryptFiveTimes(damaged), testing::reference_open(damaged));
      }
      body = jami::encryptOnce(body);
    }
  }
}

}  // namespace
}  // namespace gongjv

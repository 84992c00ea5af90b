/*
 * Runs the five layer functions forward (flag true) and back (flag false) and checks that the way
 * back restores the input. The parameterised suite puts each entry of all_layers through the same
 * round-trip and length checks; the tests after it pin down the bytes that single layers give.
 * Inputs from testing::random_bytes have fixed seeds, so a failure repeats with the same bytes.
 */
#include <gtest/gtest.h>

#include <gongjv>
#include <set>
#include <string>

#include "reference.h"

namespace gongjv {
namespace {

using layer_function = std::string (*)(const std::string&, bool);

// The name ends up in a GoogleTest test name, so it must be unique and hold only letters, digits
// and underscores.
struct layer_case {
  const char* name;
  layer_function layer;
};

const layer_case all_layers[] = {
    {"layer1_bitwise", jami::layer1_bitwise},   {"layer2_permutation", jami::layer2_permutation},
    {"layer3_sbox", jami::layer3_sbox},         {"layer4_diffusion", jami::layer4_diffusion},
    {"layer5_checksum", jami::layer5_checksum},
};

class every_layer : public ::testing::TestWithParam<layer_case> {};

TEST_P(every_layer, inverse_undoes_forward_at_every_length_up_to_600) {
  const auto layer = GetParam().layer;
  for (std::size_t n = 0; n <= 600; ++n) {
    const std::string x = testing::random_bytes(n, static_cast<std::uint32_t>(n));
    ASSERT_EQ(layer(layer(x, true), false), x) << "length " << n;
  }
}

TEST_P(every_layer, inverse_undoes_forward_with_extreme_bytes_anywhere) {
  const auto layer = GetParam().layer;
  for (const char extreme : {'\x00', '\xFF'}) {
    for (std::size_t at = 0; at < 300; ++at) {
      // Built afresh from the same seed each time, so the extreme byte of the previous position
      // does not linger.
      std::string x = testing::random_bytes(300, 7);
      x[at] = extreme;
      ASSERT_EQ(layer(layer(x, true), false), x) << "at " << at;
    }
    const std::string uniform(513, extreme);
    EXPECT_EQ(layer(layer(uniform, true), false), uniform);
  }
}

TEST_P(every_layer, keeps_the_length_and_maps_empty_to_empty) {
  const auto layer = GetParam().layer;
  // The checksum layer is told apart by its address, as it alone grows the text: 77 bytes become
  // 78, and the inverse takes the extra one off again.
  const bool appends = layer == &jami::layer5_checksum;
  const std::string x = testing::random_bytes(77, 3);
  EXPECT_EQ(layer(x, true).size(), appends ? 78u : 77u);
  EXPECT_EQ(layer(layer(x, true), false).size(), 77u);
  // The XOR of no bytes is 0, so the checksum of the empty text is one NUL byte.
  EXPECT_EQ(layer("", true), appends ? std::string(1, '\0') : std::string());
  EXPECT_EQ(layer("", false), "");
}

INSTANTIATE_TEST_SUITE_P(jami, every_layer, ::testing::ValuesIn(all_layers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(layer1_bitwise, mixes_in_the_position_modulo_256) {
  const std::string same(600, '\x3C');
  const std::string out = jami::layer1_bitwise(same, true);
  // Adding on the left keeps the unsigned bound from wrapping; with 600 bytes p runs from 0 to
  // 343.
  for (std::size_t p = 0; p + 256 < out.size(); ++p) ASSERT_EQ(out[p], out[p + 256]) << p;
  std::set<char> distinct(out.begin(), out.begin() + 256);
  EXPECT_EQ(distinct.size(), 256u);
  EXPECT_NE(out[0], out[1]);
}

TEST(layer2_permutation, reverses_whatever_the_flag) {
  EXPECT_EQ(jami::layer2_permutation("\x01\x02\x03\x04\x05", true), "\x05\x04\x03\x02\x01");
  EXPECT_EQ(jami::layer2_permutation("\x01\x02\x03\x04", false), "\x04\x03\x02\x01");
  EXPECT_EQ(jami::layer2_permutation("\x07", true), "\x07");
  const std::string x = testing::random_bytes(101, 5);
  EXPECT_EQ(jami::layer2_permutation(x, true), jami::layer2_permutation(x, false));
  // Of 101 bytes, index i moves to 100 - i, so the middle one at 50 stays.
  EXPECT_EQ(jami::layer2_permutation(x, true)[50], x[50]);
}

TEST(layer3_sbox, is_a_permutation_of_the_byte_values) {
  std::string all(256, '\0');
  for (int v = 0; v < 256; ++v) all[v] = static_cast<char>(v);
  const std::string forward = jami::layer3_sbox(all, true);
  EXPECT_EQ(std::set<char>(forward.begin(), forward.end()).size(), 256u);
  const std::string inverse = jami::layer3_sbox(all, false);
  EXPECT_EQ(std::set<char>(inverse.begin(), inverse.end()).size(), 256u);
  EXPECT_EQ(jami::layer3_sbox(forward, false), all);
}

TEST(layer4_diffusion, chains_neighbours) {
  using namespace std::string_literals;
  // A running XOR: 1, then 1 ^ 2 = 3, then 3 ^ 3 = 0. The s suffix keeps that final NUL, which a
  // plain literal would lose.
  EXPECT_EQ(jami::layer4_diffusion("\x01\x02\x03", true), "\x01\x03\x00"s);
  // The way back XORs each byte with the encoded one before it: 1, 3 ^ 1 = 2, 0 ^ 3 = 3.
  EXPECT_EQ(jami::layer4_diffusion("\x01\x03\x00"s, false), "\x01\x02\x03");
  const std::string zeros(40, '\0');
  EXPECT_EQ(jami::layer4_diffusion(zeros, true), zeros);
  EXPECT_EQ(jami::layer4_diffusion(zeros, false), zeros);
  const std::string x = testing::random_bytes(99, 11);
  char all = 0;
  for (const char c : x) all ^= c;
  EXPECT_EQ(jami::layer4_diffusion(x, true).back(), all);
}

TEST(layer5_checksum, appends_and_verifies_the_xor_byte) {
  using namespace std::string_literals;
  EXPECT_EQ(jami::layer5_checksum("\x01\x02\x03", true), "\x01\x02\x03\x00"s);
  EXPECT_EQ(jami::layer5_checksum("\x01\x02\x03\x00"s, false), "\x01\x02\x03");
  EXPECT_EQ(jami::layer5_checksum("\x00"s, false), "");
}

TEST(layer5_checksum, throws_the_checksum_error_on_any_change) {
  const auto expect_checksum_error = [](const std::string& data) {
    try {
      jami::layer5_checksum(data, false);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Checksum verification failed");
    }
  };
  expect_checksum_error("\x01\x02\x03\x01");
  // A lone byte is a checksum over nothing and has to be 0, so b starts at 1.
  for (int b = 1; b < 256; ++b) expect_checksum_error(std::string(1, static_cast<char>(b)));
  const std::string sealed = jami::layer5_checksum(testing::random_bytes(20, 2), true);
  // Flipping a data byte changes the computed XOR, flipping the last byte changes the stored one;
  // either way the two differ by 0x10.
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    std::string damaged = sealed;
    damaged[i] ^= 0x10;
    expect_checksum_error(damaged);
  }
}

}  // namespace
}  // namespace gongjv

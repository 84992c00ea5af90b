// SHA-256 gives the digests of the standard's own examples, however the input is cut.
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace gongjv::platform {
namespace {

// The high half of each byte comes first and both halves are written even when zero, so 0x06
// becomes "06" and the text has 64 characters, in the lowercase of the expected digests.
std::string hex(const std::array<unsigned char, 32>& digest) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : digest) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

TEST(Sha256, GivesTheKnownDigests) {
  struct {
    std::string input;
    const char* digest;
  } const cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // One object serves all cases, so state left over from one digest would spoil the next.
  sha256 hash;
  for (const auto& c : cases) {
    hash.update(c.input.data(), c.input.size());
    EXPECT_EQ(hex(hash.finish()), c.digest) << "whole, " << c.input.size() << " bytes";
    // In uneven pieces, on the same object: finish started it over.
    for (std::size_t at = 0, piece = 1; at < c.input.size(); at += piece, piece = piece * 3 + 1) {
      // The pieces grow as 1, 4, 13, 40, 121 bytes, so their ends fall at varying places in the
      // 64-byte blocks; min trims the last, as "abc" goes in as 1 and then 2 bytes.
      hash.update(c.input.data() + at, std::min(piece, c.input.size() - at));
    }
    // For the empty input the loop never runs, so finish directly follows the previous finish.
    EXPECT_EQ(hex(hash.finish()), c.digest) << "in pieces, " << c.input.size() << " bytes";
  }
}

}  // namespace
}  // namespace gongjv::platform

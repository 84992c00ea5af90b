// The envelope as the straightforward composition of rounds, and pseudo-random inputs: what the
// fast paths are held against.
#pragma once

#include <cstdint>
#include <gongjv>
#include <random>
#include <string>

namespace gongjv::testing {

inline std::string reference_seal(std::string text) {
  for (int round = 0; round < 5; ++round) text = jami::encryptOnce(text);
  return '\x05' + text;
}

inline std::string reference_open(const std::string& envelope) {
  if (envelope.size() < 2 || envelope[0] != '\x05') return {};
  try {
    std::string text = envelope.substr(1);
    for (int round = 0; round < 5; ++round) text = jami::decryptOnce(text);
    return text;
  } catch (const std::runtime_error&) {
    return {};
  }
}

inline std::string random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(generator() & 0xFF);
  return bytes;
}

}  // namespace gongjv::testing

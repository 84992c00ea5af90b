// The object form of jami: thin compositions of the hex-form members over the held text.
#include <cstdlib>
#include <gongjv>

#include "messages.h"

namespace gongjv {
namespace {

// A text that does not decrypt has no plain text to give back, and an empty one would pass
// for success: the process ends, saying why, with a status that reads as failure.
std::string plain_or_exit(const std::string& hex) {
  std::string plain = jami::decryptFromHex(hex);
  if (plain.empty()) {
    detail::emit_message("jami: 无法解密: 文本不是有效的密文\n");
    std::exit(EXIT_FAILURE);
  }
  return plain;
}

}  // namespace

std::string jami::jiami() const {
  return encryptToHex(text);
}

std::string jami::jiami(std::string plain) const {
  return encryptToHex(plain);
}

void jami::jiami_zj() {
  text = encryptToHex(text);
}

bool jami::pdjiemi() const {
  return canDecryptHex(text);
}

bool jami::pdjiemi(std::string hex) const {
  return canDecryptHex(hex);
}

std::string jami::jiemi() const {
  return plain_or_exit(text);
}

std::string jami::jiemi(std::string hex) const {
  return plain_or_exit(hex);
}

void jami::jiemi_zj() {
  text = plain_or_exit(text);
}

}  // namespace gongjv

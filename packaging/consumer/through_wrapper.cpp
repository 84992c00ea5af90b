// Encrypts through the caller's shared library and decrypts with gongjv directly.
#include <gongjv>
#include <iostream>

#include "shared_wrapper.h"

int main() {
  const auto back = gongjv::jami::tryDecryptFromHex(wrapped_hex("through a shared library"));
  std::cout << back.value_or("(nothing)") << '\n';
  return back == "through a shared library" ? 0 : 1;
}

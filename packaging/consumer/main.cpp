// Encrypts a text to its hex form and back with an installed gongjv, and prints both ways. The
// text goes in as a literal, a std::string and a std::string_view: each must compile. The
// library's version at run time is the one its CMake package was found at.
#include <gongjv>
#include <iostream>
#include <string>
#include <string_view>

int main() {
  const std::string text = "round trip";
  const std::string_view view = text;
  const std::string hex = gongjv::jami::encryptToHex(text);
  const bool same =
      hex == gongjv::jami::encryptToHex("round trip") && hex == gongjv::jami::encryptToHex(view);
  const auto back = gongjv::jami::tryDecryptFromHex(hex);
  std::cout << text << " -> " << hex << " -> " << back.value_or("(nothing)") << '\n';
#ifdef GONGJV_PACKAGE_VERSION
  if (std::string_view(gongjv::version()) != GONGJV_PACKAGE_VERSION) {
    std::cout << "gongjv " << gongjv::version() << ", its package " GONGJV_PACKAGE_VERSION "\n";
    return 1;
  }
#endif
  return same && back == text ? 0 : 1;
}

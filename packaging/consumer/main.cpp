// Encrypts a text to its hex form and back with an installed gongjv, and prints both ways.
#include <gongjv>
#include <iostream>
#include <string>

int main() {
  const std::string text = "round trip";
  const std::string hex = gongjv::jami::encryptToHex(text);
  const std::string back = gongjv::jami::decryptFromHex(hex);
  std::cout << text << " -> " << hex << " -> " << back << '\n';
  return back == text ? 0 : 1;
}

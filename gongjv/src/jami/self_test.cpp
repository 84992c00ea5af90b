// The cipher's built-in check and its seven-line report.
#include <gongjv>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/text_output.h"

namespace gongjv {
namespace {

void print_line(std::string_view label, std::string_view verdict = {}) {
  // Label, verdict and newline are joined first, so that the line goes out in one call.
  platform::write_library_text(std::cout, std::string(label).append(verdict).append("\n"));
}

bool print_check(std::string_view label, bool passed) {
  print_line(label, passed ? "通过" : "失败");
  return passed;
}

}  // namespace

// Each result is joined with &=, which does not short-circuit, so a failed check still lets the
// later ones run and print their lines.
bool jami::test() {
  const std::string short_text = "Hello, World! 你好，世界！";
  const std::string long_text =
      "这是一个很长的测试文本，用于测试加密算法对长文本的处理能力。This is a long test text to "
      "test the encryption algorithm's ability to handle long texts. " +
      std::string(1000, 'A');

  print_line("=== 测试加密解密功能 ===");
  bool all_passed = true;

  const std::string envelope = encryptFiveTimes(short_text);
  const std::string hex = toHex(envelope);
  all_passed &= print_check("测试1 - 基本字符串: ", decryptFiveTimes(envelope) == short_text);
  all_passed &= print_check("测试2 - canDecryptHex验证有效密文: ", canDecryptHex(hex));
  // Sixteen valid digits, so the form of the hex gives no reason to refuse it.
  all_passed &=
      print_check("测试3 - canDecryptHex检测无效密文: ", !canDecryptHex("0123456789ABCDEF"));

  // The high digit of the first byte after the marker: a byte the last checksum covers.
  std::string tampered = hex;
  // The new digit differs from the old whatever it was: '0' becomes '1', anything else '0'. The
  // size test keeps index 2 in range.
  if (tampered.size() > 4) tampered[2] = tampered[2] == '0' ? '1' : '0';
  all_passed &= print_check("测试4 - 检测篡改的密文: ", !canDecryptHex(tampered));
  // Passes when the envelope of an empty text is refused, not when it decrypts to nothing.
  all_passed &= print_check("测试5 - 空字符串处理: ", !canDecryptHex(toHex(encryptFiveTimes(""))));
  all_passed &= print_check("测试6 - 长文本处理: ",
                            decryptFiveTimes(encryptFiveTimes(long_text)) == long_text);
  return all_passed;
}

}  // namespace gongjv

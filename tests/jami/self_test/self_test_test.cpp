/*
 * Runs the library's built-in self-test with both output streams captured, and requires success,
 * the exact report and a silent standard error.
 */
#include <gtest/gtest.h>

#include <gongjv>
#include <string>

namespace gongjv {
namespace {

TEST(jami_self_test, prints_the_seven_line_report_and_passes) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  bool passed = jami::test();
  // Both captures end before the first expectation, so that a failure message reaches the real
  // output.
  std::string error = ::testing::internal::GetCapturedStderr();
  std::string report = ::testing::internal::GetCapturedStdout();

  EXPECT_TRUE(passed);
  EXPECT_EQ(report,
            "=== 测试加密解密功能 ===\n"
            "测试1 - 基本字符串: 通过\n"
            "测试2 - canDecryptHex验证有效密文: 通过\n"
            "测试3 - canDecryptHex检测无效密文: 通过\n"
            "测试4 - 检测篡改的密文: 通过\n"
            "测试5 - 空字符串处理: 通过\n"
            "测试6 - 长文本处理: 通过\n");
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace gongjv

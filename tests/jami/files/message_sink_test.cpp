// Where the library's messages go: captured, dropped, or back on standard error, whichever
// thread sets the sink and whichever prints.
#include <gtest/gtest.h>

#include <atomic>
#include <gongjv>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "jami/files/file_functions.h"

namespace gongjv::testing {
namespace {

class message_sink_test : public file_functions {
 protected:
  void TearDown() override { set_message_sink(write_to_standard_error); }

  std::string missing_line() const { return "无法打开输入文件: " + path("missing"); }
  bool fail_once() { return jami::encryptFile(path("missing"), path("out")); }
};

TEST_F(message_sink_test, captures_silences_and_gives_back_standard_error) {
  std::vector<std::string> captured;
  set_message_sink([&](std::string_view line) { captured.emplace_back(line); });
  auto capturing = printed([&] { return fail_once(); });
  set_message_sink({});
  auto silenced = printed([&] { return fail_once(); });
  set_message_sink(write_to_standard_error);
  auto restored = printed([&] { return fail_once(); });

  EXPECT_EQ(capturing.standard_error, "");
  EXPECT_EQ(silenced.standard_error, "");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_TRUE(captured[0].starts_with(missing_line() + ": ")) << captured[0];
  EXPECT_TRUE(captured[0].ends_with('\n'));
  EXPECT_EQ(restored.standard_error, captured[0]);
  EXPECT_FALSE(capturing.result || silenced.result || restored.result);
}

// Under ThreadSanitizer (named for threads, so that its preset runs it): one thread swaps the
// sink between capturing and silencing while another prints; no line escapes to standard error
// or arrives torn, and every line captured is whole.
TEST_F(message_sink_test, captures_and_silences_from_two_threads) {
  std::mutex lock;
  std::vector<std::string> captured;
  const auto capture = [&](std::string_view line) {
    std::lock_guard<std::mutex> hold(lock);
    captured.emplace_back(line);
  };
  set_message_sink(capture);
  constexpr int rounds = 300;
  std::atomic<bool> printing{true};
  auto run = printed([&] {
    std::thread setter([&] {
      for (int round = 0; printing.load(); ++round) {
        set_message_sink(round % 2 ? message_sink{} : message_sink{capture});
      }
    });
    std::thread printer([&] {
      for (int round = 0; round < rounds; ++round) static_cast<void>(fail_once());
      printing = false;
    });
    printer.join();
    setter.join();
    set_message_sink(capture);
    return !fail_once();
  });
  EXPECT_TRUE(run.result);
  EXPECT_EQ(run.standard_output + run.standard_error, "");
  std::lock_guard<std::mutex> hold(lock);
  ASSERT_FALSE(captured.empty());
  ASSERT_LE(captured.size(), rounds + 1u);
  for (const auto& line : captured) EXPECT_EQ(line, captured.back());
  EXPECT_TRUE(captured.back().starts_with(missing_line() + ": ")) << captured.back();
}

}  // namespace
}  // namespace gongjv::testing

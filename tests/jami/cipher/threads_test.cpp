// Every jami function may be called from several threads at once on different data, the first
// call of all (which picks the kernel set) included. Run under ThreadSanitizer by
// `make tsan-test`, which selects the tests named for threads.
#include <gtest/gtest.h>

#include <gongjv>
#include <string>
#include <thread>
#include <vector>

#include "reference.h"

namespace gongjv {
namespace {

TEST(jami_on_several_threads, each_thread_gets_its_own_text_back) {
  constexpr int threads = 4;
  std::vector<std::string> plain(threads);
  std::vector<std::string> back(threads);
  std::vector<char> hex_ok(threads);  // not vector<bool>, whose elements share words
  for (int t = 0; t < threads; ++t) {
    // Sizes past the widest kernel block, different per thread.
    plain[t] = testing::random_bytes(4096 + 77 * static_cast<std::size_t>(t), 30 + t);
  }
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const std::string hex = jami::encryptToHex(plain[t]);
      hex_ok[t] = jami::canDecryptHex(hex) && jami::decryptFromHex(hex) == plain[t];
      back[t] = jami::decryptFiveTimes(jami::encryptFiveTimes(plain[t]));
    });
  }
  for (auto& worker : workers) worker.join();
  for (int t = 0; t < threads; ++t) {
    EXPECT_TRUE(back[t] == plain[t]) << "thread " << t;
    EXPECT_TRUE(hex_ok[t]) << "thread " << t;
  }
}

}  // namespace
}  // namespace gongjv

// A large encrypt or decrypt ended by a signal at random points: the old output keeps every byte
// and no temporary file is left, whichever signal it is and wherever it lands.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gongjv>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fault_injection/programs.h"

namespace gongjv::testing {
namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::steady_clock;

#ifdef __SANITIZE_ADDRESS__
// Under the sanitizers every byte costs many times more, and what they check is not the size.
constexpr std::size_t large = std::size_t{32} << 20;
#else
constexpr std::size_t large = std::size_t{200} << 20;
#endif
constexpr int points_per_signal = 3;

// Bytes that no two places share, made fast enough for hundreds of MiB.
std::string pattern(std::size_t size, std::uint64_t seed) {
  std::string bytes(size, '\0');
  std::uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(bytes.data() + at, &state, 8);
  }
  return bytes;
}

// Where the file system cannot make an unnamed file, jami names its temporary file at once.
const std::string no_unnamed_files = "openat:EOPNOTSUPP:0:1";

// What the file holds, read at once (a stream iterator takes seconds over 200 MiB).
std::string whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

class interrupted_jami : public programs_in_a_folder {
 protected:
  interrupted_jami() : programs_in_a_folder(temp_folder::in_memory()) {}

  static void SetUpTestSuite() {
    input = new std::string(pattern(large, 1));
    envelope = new std::string(jami::encryptFiveTimes(*input));
  }
  static void TearDownTestSuite() {
    delete input;
    delete envelope;
  }

  void SetUp() override {
    write("in", *input);
    write("out", old_output);
  }

  // How long the command runs when nothing stops it, the shorter of two runs (the first may
  // meet cold caches); both must succeed.
  microseconds undisturbed_time(const std::string& faults) {
    microseconds shortest = microseconds::max();
    for (int run = 0; run < 2; ++run) {
      const auto begin = steady_clock::now();
      auto ended = this->run(jami_program, command, faults);
      shortest = std::min(shortest, duration_cast<microseconds>(steady_clock::now() - begin));
      EXPECT_EQ(ended.status, 0) << ended.standard_error;
      EXPECT_TRUE(whole(path("out")) == *new_output);
      write("out", old_output);
    }
    return shortest;
  }

  // Sends each signal to the command at random points of the time it takes, and checks what
  // each run leaves: the old output or the new one whole, and no file more. The points lie in the
  // first half, so that a run on a machine busier than when it was timed is still cut short; one
  // that finished first must have written the new output whole.
  void interrupt(const std::string& faults, std::initializer_list<int> signals) {
    const auto time = undisturbed_time(faults);
    const auto names_before = names();
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long long> point(time.count() / 20, time.count() / 2);
    for (int signal : signals) {
      int cut_short = 0;
      for (int run = 0; run < points_per_signal; ++run) {
        const microseconds at(point(random));
        SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(at.count()) +
                     " us of " + std::to_string(time.count()));
        const pid_t pid = start(jami_program, command, faults);
        std::this_thread::sleep_for(at);
        ::kill(pid, signal);
        const auto ended = finish(pid);
        const std::string output = whole(path("out"));
        if (ended.status == 128 + signal) {
          ++cut_short;
          EXPECT_TRUE(output == old_output || output == *new_output) << output.size();
        } else {
          EXPECT_EQ(ended.status, 0) << ended.standard_error;
          EXPECT_TRUE(output == *new_output) << output.size();
        }
        EXPECT_EQ(names(), names_before);
        write("out", old_output);
      }
      EXPECT_GT(cut_short, 0) << "signal " << signal << " never landed before the end";
    }
  }

  const std::string old_output = pattern(64 * 1024, 2);
  static inline const std::string* input = nullptr;
  static inline const std::string* envelope = nullptr;
  std::vector<std::string> command = {"encrypt", "in", "out"};
  const std::string* new_output = envelope;
};

TEST_F(interrupted_jami, leaves_nothing_behind_whatever_ends_it) {
  interrupt({}, {SIGINT, SIGTERM, SIGKILL});
}

// Decrypt's temporary file would hold the plain text.
TEST_F(interrupted_jami, decrypt_leaves_nothing_behind_either) {
  write("in.enc", *envelope);
  command = {"decrypt", "in.enc", "out"};
  new_output = input;
  interrupt({}, {SIGTERM, SIGKILL});
}

// SIGKILL cannot be caught: only a file that never had a name is safe from it.
TEST_F(interrupted_jami, with_a_named_temporary_file_removes_it_on_a_catchable_signal) {
  interrupt(no_unnamed_files, {SIGINT, SIGTERM, SIGHUP});
}

// A program run under nohup ignores SIGHUP; the library must not turn it into an end.
TEST_F(interrupted_jami, a_signal_the_program_ignores_stays_ignored) {
  const auto time = undisturbed_time(no_unnamed_files);
  ignored_signals = {SIGHUP};
  const pid_t pid = start(jami_program, {"encrypt", "in", "out"}, no_unnamed_files);
  std::this_thread::sleep_for(time / 2);
  ::kill(pid, SIGHUP);
  const auto ended = finish(pid);
  EXPECT_EQ(ended.status, 0) << ended.standard_error;
  EXPECT_TRUE(whole(path("out")) == *new_output);
  EXPECT_EQ(names(), (std::set<std::string>{"in", "out"}));
}

}  // namespace
}  // namespace gongjv::testing

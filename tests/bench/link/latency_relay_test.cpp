// The bench's latency link, run as ssh runs it: its standard input and output on pipes, its
// connection to a server on 127.0.0.1 (here, this test). A round trip takes twice the one-way
// delay, the relay spends next to no processor time while it holds the bytes, and 64 MiB sent
// through both directions arrive whole and in order, each end of input passed on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::steady_clock;
using milliseconds = std::chrono::duration<double, std::milli>;

// A relay of its own, holding each chunk for delay_ms, connected to a listening socket here.
class relay_run {
 public:
  explicit relay_run(const std::string& delay_ms) {
    std::signal(SIGPIPE, SIG_IGN);
    // A relay that never passes an end on would leave the test waiting: a minute at most.
    alarm(60);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
      return;
    }
    int to_relay[2], from_relay[2];
    if (pipe2(to_relay, O_CLOEXEC) != 0 || pipe2(from_relay, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "cannot make pipes";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_relay[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_relay[1], STDOUT_FILENO);
    const std::string port = std::to_string(ntohs(address.sin_port));
    std::vector<std::string> words = {LATENCY_RELAY, "-d", delay_ms, "127.0.0.1", port};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int started =
        posix_spawn(&relay_, LATENCY_RELAY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_relay[0]);
    close(from_relay[1]);
    input_ = to_relay[1];
    output_ = from_relay[0];
    if (started != 0) {
      relay_ = 0;
      ADD_FAILURE() << "cannot start " << LATENCY_RELAY;
      close(listener);
      return;
    }
    server_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    const int on = 1;
    setsockopt(server_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~relay_run() {
    alarm(0);
    for (int fd : {input_, output_, server_}) {
      if (fd >= 0) close(fd);
    }
    if (relay_ > 0) {
      kill(relay_, SIGKILL);
      waitpid(relay_, nullptr, 0);
    }
  }
  relay_run(const relay_run&) = delete;
  relay_run& operator=(const relay_run&) = delete;

  // The relay's standard input, its standard output, and the server's end of its connection.
  int input() const { return input_; }
  int output() const { return output_; }
  int server() const { return server_; }

  void end_input() {
    close(input_);
    input_ = -1;
  }

  // The processor time the relay has used so far, from the scheduler's count in nanoseconds.
  milliseconds processor_time() const {
    std::ifstream stat("/proc/" + std::to_string(relay_) + "/schedstat");
    double nanoseconds = 0;
    stat >> nanoseconds;
    return milliseconds(nanoseconds / 1e6);
  }

  // Ends the relay's input and the server's side, then waits for the relay to end; its exit
  // status, or -1 when it did not end by itself.
  int finish() {
    if (input_ >= 0) end_input();
    shutdown(server_, SHUT_WR);
    int status = 0;
    if (waitpid(relay_, &status, 0) != relay_) return -1;
    relay_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t relay_ = 0;
  int input_ = -1, output_ = -1, server_ = -1;
};

// Reads exactly size bytes; false at the end of input first.
bool read_all(int fd, char* into, std::size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, into, size);
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool write_all(int fd, const char* from, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, from, size);
    if (put <= 0) return false;
    from += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// FNV-1a: any byte changed, lost, added or moved changes it.
struct checksum {
  std::uint64_t value = 14695981039346656037ULL;
  std::uint64_t bytes = 0;
  void add(const char* data, std::size_t size) {
    for (std::size_t at = 0; at < size; ++at) {
      value = (value ^ static_cast<unsigned char>(data[at])) * 1099511628211ULL;
    }
    bytes += size;
  }
};

TEST(latency_relay, a_round_trip_takes_twice_the_delay_without_spinning) {
  // Load on the machine can only lengthen a round trip, so a median below the lower bound fails
  // at once, and one above the upper bound is measured again, up to five times.
  constexpr int round_trips = 200;
  const milliseconds shortest(1.8), longest(2.2);
  std::vector<double> medians;
  for (int attempt = 0; attempt < 5; ++attempt) {
    relay_run relay("1");
    std::vector<milliseconds> times;
    const milliseconds processor_before = relay.processor_time();
    const auto start = steady_clock::now();
    for (int trip = 0; trip < round_trips; ++trip) {
      char ball = static_cast<char>(trip);
      const auto sent = steady_clock::now();
      ASSERT_TRUE(write_all(relay.input(), &ball, 1));
      ASSERT_TRUE(read_all(relay.server(), &ball, 1));
      ASSERT_TRUE(write_all(relay.server(), &ball, 1));
      ASSERT_TRUE(read_all(relay.output(), &ball, 1));
      times.push_back(steady_clock::now() - sent);
      ASSERT_EQ(ball, static_cast<char>(trip));
    }
    const milliseconds held = steady_clock::now() - start;
    const milliseconds processor = relay.processor_time() - processor_before;
    EXPECT_EQ(relay.finish(), 0);
    // A relay that waits by spinning takes a core, or its share of a busy machine's.
    EXPECT_LT(processor.count(), held.count() / 10)
        << "processor time over " << held.count() << " ms of round trips";

    std::nth_element(times.begin(), times.begin() + round_trips / 2, times.end());
    const milliseconds median = times[round_trips / 2];
    ASSERT_GE(median, shortest) << "the relay does not hold the bytes for the delay";
    if (median <= longest) return;
    medians.push_back(median.count());
  }
  std::string seen;
  for (double median : medians) seen += " " + std::to_string(median);
  FAIL() << "median round trips, in ms, each above " << longest.count() << ":" << seen;
}

TEST(latency_relay, keeps_every_byte_in_order_both_ways_and_passes_on_the_end) {
  constexpr std::size_t total = 64 << 20;
  relay_run relay("1");
  checksum sent, received;
  // The server echoes what arrives, and ends its side when the relay's input has ended.
  std::thread server([&] {
    std::vector<char> buffer(100'000);
    ssize_t got = 0;
    while ((got = read(relay.server(), buffer.data(), buffer.size())) > 0) {
      if (!write_all(relay.server(), buffer.data(), static_cast<std::size_t>(got))) break;
    }
    shutdown(relay.server(), SHUT_WR);
  });
  // Writes of every size from 1 byte to 256 KiB, so that chunks split and join anywhere.
  std::thread writer([&] {
    std::mt19937_64 random(24);
    std::vector<char> block(256 << 10);
    for (std::size_t left = total; left > 0;) {
      const std::size_t size = std::min<std::size_t>(left, 1 + random() % block.size());
      for (std::size_t at = 0; at < size; ++at) block[at] = static_cast<char>(random());
      sent.add(block.data(), size);
      if (!write_all(relay.input(), block.data(), size)) break;
      left -= size;
    }
    relay.end_input();
  });
  std::vector<char> buffer(100'000);
  ssize_t got = 0;
  while ((got = read(relay.output(), buffer.data(), buffer.size())) > 0) {
    received.add(buffer.data(), static_cast<std::size_t>(got));
  }
  writer.join();
  server.join();
  EXPECT_EQ(sent.bytes, total);
  EXPECT_EQ(received.bytes, total);
  EXPECT_EQ(received.value, sent.value);
  EXPECT_EQ(relay.finish(), 0);
}

}  // namespace

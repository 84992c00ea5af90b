// A network link with latency, for benchmarks over a network file system on one machine: relays
// standard input to a TCP connection and the connection to standard output, holding every chunk
// read, in each direction, for a set one-way delay. As ssh's ProxyCommand it puts the delay
// between ssh (or sshfs) and a server on the loopback address:
//
//   latency_relay [-d MILLISECONDS] HOST PORT         (1 ms by default: 2 ms a round trip)
//   sshfs -o 'ProxyCommand=latency_relay -d 1 %h %p' host:/folder mount/
//
// It waits in ppoll for input, for room to write, or for the time the next chunk is due, so it
// costs almost no processor time while it holds the bytes. Each side's end of input is passed on
// once everything before it has been delivered, and it ends when both sides have ended.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Bytes read at once, and held at most in one direction before reading waits for the writer.
constexpr std::size_t chunk_size = 64 * 1024;
constexpr std::size_t most_held = 16 * 1024 * 1024;

struct chunk {
  clock_type::time_point due;
  std::string bytes;
  std::size_t sent = 0;
};

// One direction of the link: what was read from `from`, waiting for its time to go to `to`.
struct direction {
  int from, to;
  std::deque<chunk> held;
  std::size_t held_bytes = 0;
  bool input_ended = false;
  bool output_ended = false;

  bool may_read() const { return !input_ended && held_bytes < most_held; }
  bool due(clock_type::time_point now) const { return !held.empty() && held.front().due <= now; }
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "latency_relay: %s\n", what.c_str());
  std::exit(1);
}

int connect_to(const char* host, const char* port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int error = getaddrinfo(host, port, &hints, &found); error != 0) {
    fail(std::string(host) + ":" + port + ": " + gai_strerror(error));
  }
  int connection = -1;
  for (addrinfo* address = found; address && connection < 0; address = address->ai_next) {
    connection = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (connection >= 0 && connect(connection, address->ai_addr, address->ai_addrlen) != 0) {
      close(connection);
      connection = -1;
    }
  }
  freeaddrinfo(found);
  if (connection < 0) fail(std::string(host) + ":" + port + ": " + std::strerror(errno));
  // A chunk goes out when it is due, not when the last one is acknowledged.
  const int on = 1;
  setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return connection;
}

void read_into(direction& link, std::chrono::nanoseconds delay) {
  static char buffer[chunk_size];
  const ssize_t got = read(link.from, buffer, sizeof buffer);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got <= 0) {
    link.input_ended = true;
    return;
  }
  link.held.push_back(
      {clock_type::now() + delay, std::string(buffer, static_cast<std::size_t>(got))});
  link.held_bytes += link.held.back().bytes.size();
}

// Writes what is due; false when the other side can take no more, for good.
bool deliver(direction& link, clock_type::time_point now) {
  while (link.due(now)) {
    chunk& first = link.held.front();
    const ssize_t put =
        write(link.to, first.bytes.data() + first.sent, first.bytes.size() - first.sent);
    if (put < 0) return errno == EAGAIN || errno == EINTR;
    first.sent += static_cast<std::size_t>(put);
    if (first.sent < first.bytes.size()) return true;
    link.held_bytes -= first.bytes.size();
    link.held.pop_front();
  }
  if (link.input_ended && link.held.empty() && !link.output_ended) {
    // A socket is only shut for writing, so that the other direction goes on.
    if (shutdown(link.to, SHUT_WR) != 0) close(link.to);
    link.output_ended = true;
  }
  return true;
}

std::chrono::nanoseconds delay_of(const char* milliseconds) {
  char* end = nullptr;
  const double value = std::strtod(milliseconds, &end);
  if (end == milliseconds || *end != '\0' || !(value >= 0 && value <= 60'000)) {
    fail(std::string("not a delay in milliseconds: ") + milliseconds);
  }
  return std::chrono::nanoseconds(static_cast<long long>(value * 1e6));
}

}  // namespace

int main(int argc, char** argv) {
  std::chrono::nanoseconds delay = std::chrono::milliseconds(1);
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "-d") == 0) {
    delay = delay_of(argv[2]);
    first = 3;
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: latency_relay [-d MILLISECONDS] HOST PORT\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  // Wake-ups as close to each chunk's time as the kernel can; the default slack is 50 us.
  prctl(PR_SET_TIMERSLACK, 1UL);
  const int connection = connect_to(argv[first], argv[first + 1]);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, connection}) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  direction links[] = {{STDIN_FILENO, connection, {}, 0, false, false},
                       {connection, STDOUT_FILENO, {}, 0, false, false}};
  // How much later than asked the kernel ends a timed wait, learned as the relay goes by a small
  // step toward each wait's lateness (so it settles on their median). Waits end that much before
  // a chunk is due, and a chunk due within it goes now: so chunks leave on time, not late by a
  // busy machine's wake-up.
  std::chrono::nanoseconds lateness{0};
  constexpr std::chrono::nanoseconds lateness_step = std::chrono::microseconds(2);
  for (;;) {
    const auto now = clock_type::now();
    const auto soon = now + lateness;
    for (auto& link : links) {
      if (!deliver(link, soon)) return 0;  // the reader is gone: nothing more can arrive
    }
    if (links[0].output_ended && links[1].output_ended) return 0;

    std::vector<pollfd> watched;
    auto next_due = clock_type::time_point::max();
    for (auto& link : links) {
      if (link.may_read()) watched.push_back({link.from, POLLIN, 0});
      if (link.due(soon)) {
        watched.push_back({link.to, POLLOUT, 0});
      } else if (!link.held.empty()) {
        next_due = std::min(next_due, link.held.front().due);
      }
    }
    timespec wait{};
    timespec* timeout = nullptr;
    const auto wake = next_due - lateness;
    if (next_due != clock_type::time_point::max()) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now);
      wait.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
      wait.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
      timeout = &wait;
    }
    const int ready = ppoll(watched.data(), watched.size(), timeout, nullptr);
    if (ready < 0 && errno != EINTR) fail(std::string("ppoll: ") + std::strerror(errno));
    if (ready == 0) {
      lateness += clock_type::now() > wake + lateness ? lateness_step : -lateness_step;
      lateness = std::clamp(lateness, std::chrono::nanoseconds(0), delay / 2);
    }
    for (const auto& seen : watched) {
      if (!(seen.revents & (POLLIN | POLLHUP | POLLERR)) || !(seen.events & POLLIN)) continue;
      for (auto& link : links) {
        if (link.from == seen.fd) read_into(link, delay);
      }
    }
  }
}

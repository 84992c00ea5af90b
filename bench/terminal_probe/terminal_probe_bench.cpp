// The time the UTF-8 probe adds to a program's start on a terminal in the C locale: wenjian from
// its start to its first question, on a pseudo-terminal whose other side answers at once, as an
// 8-bit xterm on the same machine would (the cursor-position requests, the second two cells on,
// and the size request), under LANG=C, which asks, against LANG=C.UTF-8, which does not; and
// under LANG=C with the probe never answered, which costs its patience.
//   terminal_probe_bench WENJIAN [ROUNDS=30]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

struct terminal_case {
  const char* lang;
  bool answers_probe;
};

// Milliseconds from the fork to the first question on the terminal; negative when it did not come.
double one_start(const char* wenjian, terminal_case how) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int terminal = -1;
  const auto started = clock_type::now();
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) return -1;
  if (child == 0) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANGUAGE"}) unsetenv(name);
    setenv("LANG", how.lang, 1);
    setenv("TERM", "xterm-256color", 1);
    execl(wenjian, wenjian, nullptr);
    _exit(127);
  }
  std::string shown;
  std::size_t looked = 0;
  int requests = 0;
  double milliseconds = -1;
  const auto answer = [&](std::string_view reply) {
    if (write(terminal, reply.data(), reply.size()) < 0) return;
  };
  while (clock_type::now() - started < std::chrono::seconds(5)) {
    pollfd output{terminal, POLLIN, 0};
    if (poll(&output, 1, 100) <= 0) continue;
    char bytes[4096];
    const ssize_t count = read(terminal, bytes, sizeof bytes);
    if (count <= 0) break;
    shown.append(bytes, static_cast<std::size_t>(count));
    for (auto at = shown.find("\x1b[", looked); at != std::string::npos;
         at = shown.find("\x1b[", at + 1)) {
      if (shown.compare(at, 4, "\x1b[6n") == 0 && how.answers_probe) {
        answer(++requests == 1 ? "\x1b[1;1R" : "\x1b[1;3R");
      } else if (shown.compare(at, 5, "\x1b[18t") == 0) {
        answer("\x1b[8;24;80t");
      }
    }
    looked = shown.size() > 4 ? shown.size() - 4 : 0;
    if (shown.find(">>") != std::string::npos) {
      milliseconds = std::chrono::duration<double, std::milli>(clock_type::now() - started).count();
      break;
    }
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(terminal);
  return milliseconds;
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int count, char** arguments) {
  if (count < 2) {
    std::fprintf(stderr, "usage: terminal_probe_bench WENJIAN [ROUNDS=30]\n");
    return 2;
  }
  const int rounds = count > 2 ? std::max(1, std::atoi(arguments[2])) : 30;
  // The cases take turns, so that the machine's other work weighs on each alike.
  const terminal_case cases[] = {{"C.UTF-8", true}, {"C", true}, {"C", false}};
  std::vector<double> times[3];
  for (int round = 0; round < rounds; ++round) {
    for (int at = 0; at < 3; ++at) {
      if (at == 2 && round >= 5) continue;  // each costs the probe's patience
      const double time = one_start(arguments[1], cases[at]);
      if (time < 0) {
        std::fprintf(stderr, "terminal_probe_bench: wenjian asked no question\n");
        return 1;
      }
      times[at].push_back(time);
    }
  }
  const double utf8 = median(times[0]), asked = median(times[1]), unanswered = median(times[2]);
  std::printf(
      "start to first question, median of %d: LANG=C.UTF-8 %.2f ms, LANG=C asked and "
      "answered %.2f ms (%.2fx), the probe adds %.2f ms (goal: under 50)\n",
      rounds, utf8, asked, asked / utf8, asked - utf8);
  std::printf(
      "LANG=C on a terminal that never answers (median of %zu): %.2f ms, the probe's patience "
      "included\n",
      times[2].size(), unanswered);
  return 0;
}

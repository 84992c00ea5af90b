// The time the questions to the terminal add to a program's start, on a pseudo-terminal whose
// other side answers at once, as a terminal on the same machine would (cursor-position requests,
// and the size request):
// - the UTF-8 probe: wenjian from its start to its first question, answered as an 8-bit xterm
//   (the second position two cells on), under LANG=C, which asks, against LANG=C.UTF-8, which
//   does not; and under LANG=C with the probe never answered, which costs its patience;
// - the alternate screen's question: the menu example from its start to its first drawing with
//   TERM=screen and STY set, answered as GNU screen with altscreen on (the cursor put back after
//   each visit to the alternate screen), against TERM=screen without STY, which does not ask.
//   terminal_probe_bench WENJIAN MENU [ROUNDS=30]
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

enum class answering { eight_bit_xterm, gnu_screen, never };

struct start_case {
  const char* program;
  const char* lang;
  const char* term;
  bool in_gnu_screen;  // STY set
  answering answers;
  std::string_view shown;  // the program's first text, once the questions are over
};

// Milliseconds from the fork to the first text on the terminal; negative when it did not come.
double one_start(const start_case& how) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int terminal = -1;
  const auto started = clock_type::now();
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) return -1;
  if (child == 0) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANGUAGE", "TMUX", "STY"}) unsetenv(name);
    setenv("LANG", how.lang, 1);
    setenv("TERM", how.term, 1);
    if (how.in_gnu_screen) setenv("STY", "1234.pts-0.bench", 1);
    execl(how.program, how.program, nullptr);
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
      if (shown.compare(at, 4, "\x1b[6n") == 0 && how.answers != answering::never) {
        const bool moved = how.answers == answering::eight_bit_xterm && ++requests == 2;
        answer(moved ? "\x1b[1;3R" : "\x1b[1;1R");
      } else if (shown.compare(at, 5, "\x1b[18t") == 0) {
        answer("\x1b[8;24;80t");
      }
    }
    looked = shown.size() > 4 ? shown.size() - 4 : 0;
    if (shown.find(how.shown) != std::string::npos) {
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
  if (count < 3) {
    std::fprintf(stderr, "usage: terminal_probe_bench WENJIAN MENU [ROUNDS=30]\n");
    return 2;
  }
  const char *wenjian = arguments[1], *menu = arguments[2];
  const int rounds = count > 3 ? std::max(1, std::atoi(arguments[3])) : 30;
  const start_case cases[] = {
      {wenjian, "C.UTF-8", "xterm-256color", false, answering::eight_bit_xterm, ">>"},
      {wenjian, "C", "xterm-256color", false, answering::eight_bit_xterm, ">>"},
      {wenjian, "C", "xterm-256color", false, answering::never, ">>"},
      {menu, "C.UTF-8", "screen", false, answering::gnu_screen, "菜单"},
      {menu, "C.UTF-8", "screen", true, answering::gnu_screen, "菜单"},
  };
  constexpr std::size_t case_count = std::size(cases);
  constexpr std::size_t unanswered = 2;
  // The cases take turns, so that the machine's other work weighs on each alike.
  std::vector<double> times[case_count];
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t at = 0; at < case_count; ++at) {
      if (at == unanswered && round >= 5) continue;  // each costs the probe's patience
      const double time = one_start(cases[at]);
      if (time < 0) {
        std::fprintf(stderr, "terminal_probe_bench: %s showed nothing\n", cases[at].program);
        return 1;
      }
      times[at].push_back(time);
    }
  }
  const double utf8 = median(times[0]), asked = median(times[1]);
  std::printf(
      "wenjian, start to first question, median of %d: LANG=C.UTF-8 %.2f ms, LANG=C asked and "
      "answered %.2f ms (%.2fx), the probe adds %.2f ms (goal: under 50)\n",
      rounds, utf8, asked, asked / utf8, asked - utf8);
  std::printf(
      "LANG=C on a terminal that never answers (median of %zu): %.2f ms, the probe's patience "
      "included\n",
      times[unanswered].size(), median(times[unanswered]));
  const double plain = median(times[3]), in_screen = median(times[4]);
  std::printf(
      "menu, start to first drawing, median of %d: TERM=screen %.2f ms, in GNU screen (STY set) "
      "asked whether it shows the alternate screen %.2f ms (%.2fx), the question adds %.2f ms "
      "(goal: well under 50)\n",
      rounds, plain, in_screen, in_screen / plain, in_screen - plain);
  return 0;
}

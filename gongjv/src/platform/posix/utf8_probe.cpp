#include "platform/posix/utf8_probe.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/posix/descriptors.h"
#include "platform/posix/terminal_answers.h"

namespace gongjv::platform::posix {
namespace {

// A terminal on the same machine answers within a millisecond, one over ssh within a round
// trip; one that never answers costs this once.
constexpr auto patience = std::chrono::milliseconds(200);

constexpr std::string_view request = "\x1b[6n";
constexpr std::string_view probe = "\xc3\xa9";  // é

// How a report at the start of text ends: its length, 0 when it is cut short, npos when the
// text is no report.
std::size_t report_at(std::string_view text, position_reports::position& found) {
  constexpr std::size_t none = std::string_view::npos;
  if (text.size() < 2) return 0;
  if (text[1] != '[') return none;
  std::size_t at = 2;
  for (int* field : {&found.row, &found.column}) {
    const std::size_t digits = at;
    *field = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - digits < 6) {
      *field = *field * 10 + (text[at++] - '0');
    }
    if (at == text.size()) return 0;
    const char after = text[at++];
    if (at - 1 == digits || after != (field == &found.row ? ';' : 'R')) return none;
  }
  return at;
}

bool can_be_asked() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0 &&
         isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 &&
         tcgetpgrp(STDIN_FILENO) == getpgrp();
}

struct probe_outcome {
  bool decodes_utf8 = true;
  std::string typed;
};

// Input is read without echo and line editing meanwhile, and the keyboard's signals wait, so
// that no Ctrl-C leaves the terminal in that mode; they come once it is put back.
probe_outcome ask() {
  termios found{};
  if (!can_be_asked() || tcgetattr(STDIN_FILENO, &found) != 0) return {};
  sigset_t keyboard, before;
  sigemptyset(&keyboard);
  for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTERM, SIGHUP}) sigaddset(&keyboard, signal);
  pthread_sigmask(SIG_BLOCK, &keyboard, &before);
  const termios quiet = answer_mode(found);
  position_reports reports;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0) {
    std::fflush(stdout);
    const std::string question = std::string(request).append(probe).append(request);
    if (write_whole(STDOUT_FILENO, question.data(), question.size()) == 0) {
      read_answer(patience, [&](std::string_view piece) {
        reports.feed(piece);
        return reports.found().size() >= 2;
      });
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  const auto& answers = reports.found();
  const int moved = answers.size() == 2 && answers[0].row == answers[1].row
                        ? answers[1].column - answers[0].column
                        : 1;
  if (moved == 1 || moved == 2) {
    const auto cells = static_cast<std::size_t>(moved);
    const std::string erase =
        std::string(cells, '\b').append(cells, ' ').append(std::string(cells, '\b'));
    write_whole(STDOUT_FILENO, erase.data(), erase.size());
  }
  return {moved != 2, reports.others()};
}

std::mutex typed_lock;
std::string typed_while_asked;

}  // namespace

void position_reports::feed(std::string_view bytes) {
  std::string text = std::exchange(pending_, {}).append(bytes);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t escape = rest.find('\x1b');
    others_.append(rest.substr(0, escape));
    if (escape == std::string_view::npos) break;
    rest.remove_prefix(escape);
    position report;
    const std::size_t length = report_at(rest, report);
    if (length == 0) {
      pending_ = rest;
      break;
    }
    if (length == std::string_view::npos) {
      others_ += rest.front();
      rest.remove_prefix(1);
    } else {
      found_.push_back(report);
      rest.remove_prefix(length);
    }
  }
}

bool terminal_decodes_utf8() {
  static const bool decodes = [] {
    probe_outcome outcome = ask();
    const std::lock_guard lock(typed_lock);
    typed_while_asked = std::move(outcome.typed);
    return outcome.decodes_utf8;
  }();
  return decodes;
}

std::string take_typed_while_asked() {
  const std::lock_guard lock(typed_lock);
  return std::exchange(typed_while_asked, {});
}

}  // namespace gongjv::platform::posix

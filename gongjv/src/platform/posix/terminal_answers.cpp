/*
 * Asks the terminal a question answered by cursor position reports and separates those from keys
 * typed meanwhile. ask_positions switches the input mode, writes the question and feeds each piece
 * read to a position_reports, which sorts it into reports and other bytes. The other bytes wait in
 * one string under typed_lock until take_typed_while_asked empties it.
 */
#include "platform/posix/terminal_answers.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/posix/descriptors.h"

namespace gongjv::platform::posix {
namespace {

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
    // Six digits at most keep the int from overflowing; a seventh is taken as the separator and
    // refused.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - digits < 6) {
      *field = *field * 10 + (text[at++] - '0');
    }
    if (at == text.size()) return 0;
    const char after = text[at++];
    // ESC [12;40R gives row 12, column 40 and length 8; the arrow key ESC [A has no digits and is
    // refused.
    if (at - 1 == digits || after != (field == &found.row ? ';' : 'R')) return none;
  }
  return at;
}

bool can_be_asked() {
  const char* term = std::getenv("TERM");
  // A background job would be stopped by SIGTTOU on changing the terminal mode.
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0 &&
         isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 &&
         tcgetpgrp(STDIN_FILENO) == getpgrp();
}

std::mutex typed_lock;
std::string typed_while_asked;

}  // namespace

void position_reports::feed(std::string_view bytes) {
  // Joins a report split between two reads.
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
      // Only the escape is passed on, so a report starting right after it is still found.
      others_ += rest.front();
      rest.remove_prefix(1);
    } else {
      found_.push_back(report);
      rest.remove_prefix(length);
    }
  }
}

std::optional<std::vector<position_reports::position>> ask_positions(
    std::string_view question, std::size_t count, std::chrono::milliseconds patience) {
  termios found{};
  if (!can_be_asked() || tcgetattr(STDIN_FILENO, &found) != 0) return std::nullopt;
  sigset_t keyboard, before;
  sigemptyset(&keyboard);
  for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGTERM, SIGHUP}) sigaddset(&keyboard, signal);
  // Held back from this thread until the mode found is restored.
  pthread_sigmask(SIG_BLOCK, &keyboard, &before);
  const termios quiet = answer_mode(found);
  position_reports reports;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0) {
    // Earlier stdio output must go first, since the question bypasses its buffer.
    std::fflush(stdout);
    if (write_whole(STDOUT_FILENO, question.data(), question.size()) == 0) {
      read_answer(patience, [&](std::string_view piece) {
        reports.feed(piece);
        return reports.found().size() >= count;
      });
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  keep_typed_while_asked(reports.others());
  // May hold fewer than count, even none, when answers are missing.
  return reports.found();
}

void keep_typed_while_asked(std::string_view typed) {
  const std::lock_guard lock(typed_lock);
  typed_while_asked += typed;
}

std::string take_typed_while_asked() {
  const std::lock_guard lock(typed_lock);
  return std::exchange(typed_while_asked, {});
}

}  // namespace gongjv::platform::posix

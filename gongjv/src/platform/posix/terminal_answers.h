// Asking the terminal a question and reading its answer out of standard input: the size report,
// the status report and the cursor positions the character-set and alternate-screen probes ask
// for.
#pragma once

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gongjv::platform::posix {

// The mode found, with neither echo nor line editing, so that an answer is read as it comes and
// never shown.
inline termios answer_mode(const termios& found) {
  termios quiet = found;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  return quiet;
}

// Reads standard input piece by piece, handing each to answered, until it says the answer has
// come (true) or patience has run out, since a terminal may never answer (false).
template <typename Answered>
bool read_answer(std::chrono::milliseconds patience, Answered&& answered) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  char bytes[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (left.count() <= 0 || poll(&input, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) return false;
    if (answered(std::string_view(bytes, static_cast<std::size_t>(count)))) return true;
  }
}

// Cursor position reports (ESC [ row ; column R) taken out of input, in which other bytes may
// come before, between and after them: those are kept, in order and as they came. A report cut
// short at the end of a piece waits for the next.
class position_reports {
 public:
  struct position {
    int row = 0, column = 0;
    bool operator==(const position&) const = default;
  };

  void feed(std::string_view bytes);
  const std::vector<position>& found() const { return found_; }
  // The bytes that were no report, with any report cut short at the end.
  std::string others() const { return others_ + pending_; }

 private:
  std::vector<position> found_;
  std::string others_, pending_;
};

// Writes question, which asks for count cursor position reports, and gives the reports that
// came within patience; nothing when the terminal cannot be asked, which it can while standard
// input and output are both the terminal of the job in front and TERM names one (not dumb).
// Input is read without echo and line editing meanwhile, and the keyboard's signals wait, so
// that no Ctrl-C leaves the terminal in that mode; they come once it is put back. What was typed
// meanwhile is kept for take_typed_while_asked.
std::optional<std::vector<position_reports::position>> ask_positions(
    std::string_view question, std::size_t count, std::chrono::milliseconds patience);

// What was typed while the terminal was asked, read with its answers and kept for the program:
// given to the first reader of standard input after the question, then empty.
std::string take_typed_while_asked();

// Keeps bytes read while asking that were no answer, after those kept before.
void keep_typed_while_asked(std::string_view typed);

}  // namespace gongjv::platform::posix

// Asking the terminal a question and reading its answer out of standard input: the size report,
// the status report and the cursor position the character-set probe asks for.
#pragma once

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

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

}  // namespace gongjv::platform::posix

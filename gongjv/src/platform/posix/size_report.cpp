#include "platform/posix/size_report.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "platform/posix/descriptors.h"
#include "platform/posix/terminal.h"

namespace gongjv::platform::terminal {
namespace {

// A terminal on the same machine answers within milliseconds; one that does not answer at all
// costs this once.
constexpr auto patience = std::chrono::milliseconds(250);

// The number at the start of text, and what follows it; -1 when there is none.
int number(std::string_view& text) {
  int value = -1;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9' && value < 100000) {
    value = (value < 0 ? 0 : value * 10) + (text.front() - '0');
    text.remove_prefix(1);
  }
  return value;
}

// Finds ESC [ 8 ; rows ; columns t in what was read.
bool find_answer(std::string_view read, int& rows, int& columns) {
  constexpr std::string_view start = "\x1b[8;";
  for (auto at = read.find(start); at != std::string_view::npos; at = read.find(start, at + 1)) {
    std::string_view rest = read.substr(at + start.size());
    const int found_rows = number(rest);
    if (found_rows <= 0 || rest.empty() || rest.front() != ';') continue;
    rest.remove_prefix(1);
    const int found_columns = number(rest);
    if (found_columns <= 0 || rest.empty() || rest.front() != 't') continue;
    rows = found_rows;
    columns = found_columns;
    return true;
  }
  return false;
}

bool wait_for_answer(int& rows, int& columns) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::string read;
  char bytes[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (left.count() <= 0 || poll(&input, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) return false;
    read.append(bytes, static_cast<std::size_t>(count));
    if (find_answer(read, rows, columns)) return true;
  }
}

}  // namespace

bool ask_text_area_size(int& rows, int& columns) {
  termios found{};
  if (!input_is_terminal() || isatty(STDOUT_FILENO) != 1 || tcgetattr(STDIN_FILENO, &found) != 0) {
    return false;
  }
  termios quiet = found;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return false;
  // Input typed ahead is the program's: reading past it for the answer would lose it.
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting > 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
    return false;
  }
  flush_output();
  constexpr std::string_view question = "\x1b[18t";
  const bool answered = posix::write_whole(STDOUT_FILENO, question.data(), question.size()) == 0 &&
                        wait_for_answer(rows, columns);
  tcsetattr(STDIN_FILENO, TCSANOW, &found);
  return answered;
}

}  // namespace gongjv::platform::terminal

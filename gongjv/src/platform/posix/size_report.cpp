#include "platform/posix/size_report.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "platform/posix/descriptors.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_answers.h"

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

// Finds ESC [ 8 ; rows ; columns t in what was read, and takes it out of it.
bool take_answer(std::string& read, int& rows, int& columns) {
  constexpr std::string_view start = "\x1b[8;";
  for (auto at = read.find(start); at != std::string::npos; at = read.find(start, at + 1)) {
    std::string_view rest = std::string_view(read).substr(at + start.size());
    const int found_rows = number(rest);
    if (found_rows <= 0 || rest.empty() || rest.front() != ';') continue;
    rest.remove_prefix(1);
    const int found_columns = number(rest);
    if (found_columns <= 0 || rest.empty() || rest.front() != 't') continue;
    rows = found_rows;
    columns = found_columns;
    read.erase(at, read.size() - at - (rest.size() - 1));
    return true;
  }
  return false;
}

}  // namespace

bool ask_text_area_size(int& rows, int& columns) {
  termios found{};
  if (!input_is_terminal() || isatty(STDOUT_FILENO) != 1 || tcgetattr(STDIN_FILENO, &found) != 0) {
    return false;
  }
  const termios quiet = posix::answer_mode(found);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return false;
  // Input typed ahead is the program's: reading past it for the answer would lose it.
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting > 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
    return false;
  }
  flush_output();
  constexpr std::string_view question = "\x1b[18t";
  // Keys typed once the question is out come with the answer, or instead of it.
  std::string read;
  const bool answered = posix::write_whole(STDOUT_FILENO, question.data(), question.size()) == 0 &&
                        posix::read_answer(patience, [&](std::string_view piece) {
                          read.append(piece);
                          return take_answer(read, rows, columns);
                        });
  tcsetattr(STDIN_FILENO, TCSANOW, &found);
  posix::keep_typed_while_asked(read);
  return answered;
}

}  // namespace gongjv::platform::terminal

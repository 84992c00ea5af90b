#include "platform/posix/alternate_screen_probe.h"

#include <chrono>
#include <string>
#include <string_view>

#include "platform/posix/descriptors.h"
#include "platform/posix/terminal_answers.h"

namespace gongjv::platform::posix {
namespace {

// Multiplexers answer at once, themselves; one that never answers costs this once.
constexpr auto patience = std::chrono::milliseconds(200);

constexpr std::string_view request = "\x1b[6n";
constexpr std::string_view save_cursor = "\0337", restore_cursor = "\0338";  // ESC 7, ESC 8

bool ask(std::string_view enter, std::string_view leave) {
  // The cursor's place is saved first for a terminal that does not answer, where it cannot be
  // moved back by number; GNU screen with altscreen on restores another place after its
  // alternate screen, so it is restored that way only there.
  std::string question = std::string(save_cursor).append(request);
  for (std::string_view move : {"\x1b[H", "\x1b[2;2H"}) {
    question.append(enter).append(move).append(leave).append(request);
  }
  const auto asked = ask_positions(question, 3, patience);
  if (!asked) return false;
  const auto& answers = *asked;
  if (answers.size() < 3) {
    write_whole(STDOUT_FILENO, restore_cursor.data(), restore_cursor.size());
    return false;
  }
  const bool put_back = answers[1] == answers[0] && answers[2] == answers[0];
  if (!put_back) {
    const std::string back =
        "\x1b[" + std::to_string(answers[0].row) + ';' + std::to_string(answers[0].column) + 'H';
    write_whole(STDOUT_FILENO, back.data(), back.size());
  }
  return put_back;
}

}  // namespace

bool alternate_screen_shown(std::string_view enter, std::string_view leave) {
  static const bool shown = ask(enter, leave);
  return shown;
}

}  // namespace gongjv::platform::posix

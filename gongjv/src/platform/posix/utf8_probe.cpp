#include "platform/posix/utf8_probe.h"

#include <chrono>
#include <string>
#include <string_view>

#include "platform/posix/descriptors.h"
#include "platform/posix/terminal_answers.h"

namespace gongjv::platform::posix {
namespace {

// A terminal on the same machine answers within a millisecond, one over ssh within a round
// trip; one that never answers costs this once.
constexpr auto patience = std::chrono::milliseconds(200);

constexpr std::string_view request = "\x1b[6n";
constexpr std::string_view probe = "\xc3\xa9";  // é

bool ask() {
  const std::string question = std::string(request).append(probe).append(request);
  const auto asked = ask_positions(question, 2, patience);
  if (!asked) return true;
  const auto& answers = *asked;
  const int moved = answers.size() == 2 && answers[0].row == answers[1].row
                        ? answers[1].column - answers[0].column
                        : 1;
  if (moved == 1 || moved == 2) {
    const auto cells = static_cast<std::size_t>(moved);
    const std::string erase =
        std::string(cells, '\b').append(cells, ' ').append(std::string(cells, '\b'));
    write_whole(STDOUT_FILENO, erase.data(), erase.size());
  }
  return moved != 2;
}

}  // namespace

bool terminal_decodes_utf8() {
  static const bool decodes = ask();
  return decodes;
}

}  // namespace gongjv::platform::posix

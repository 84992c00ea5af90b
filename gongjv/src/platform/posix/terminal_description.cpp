#include "platform/posix/terminal_description.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string_view>

#if GONGJV_HAS_TERMINFO
// term.h defines a macro for each capability's long name (columns, lines, bell, ...): it comes
// last, and nothing here is named like one.
#include <term.h>
#endif

namespace gongjv::platform::terminal {
namespace {

#if GONGJV_HAS_TERMINFO

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Padding ($<5>, $<2*/>) is a delay for real hardware; nothing here waits for it.
std::string without_padding(std::string_view text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 2, "$<") == 0) {
      const auto end = text.find('>', at);
      if (end != std::string_view::npos) {
        at = end;
        continue;
      }
    }
    kept += text[at];
  }
  return kept;
}

std::string entry_string(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return without_padding(value);
}

bool entry_flag(const char* name) {
  return tigetflag(name) > 0;
}

// tiparm makes its string in a buffer of its own, which a second thread would write over.
std::string with_parameters(const std::string& format, int first, int second = 0) {
  if (format.empty()) return {};
  static std::mutex lock;
  const std::lock_guard hold(lock);
  const char* made = tiparm(format.c_str(), first, second);
  return made != nullptr ? without_padding(made) : std::string{};
}

description looked_up() {
  description found;
  const char* name = std::getenv("TERM");
  int failure = 0;
  if (name == nullptr || *name == '\0' || setupterm(name, STDOUT_FILENO, &failure) != 0) {
    return found;
  }
  found.reset = entry_string("sgr0");
  found.bold = entry_string("bold");
  found.reverse = entry_string("rev");
  found.underline = entry_string("smul");
  found.clear = entry_string("clear");
  found.erase_to_end = entry_string("el");
  found.hide_cursor = entry_string("civis");
  found.show_cursor = entry_string("cnorm");
  found.enter_alternate_screen = entry_string("smcup");
  found.leave_alternate_screen = entry_string("rmcup");
  if (found.enter_alternate_screen.empty() || found.leave_alternate_screen.empty()) {
    found.enter_alternate_screen.clear();
    found.leave_alternate_screen.clear();
  }
  found.cursor_format = entry_string("cup");
  const int colours = tigetnum("colors");
  found.foreground_format = entry_string("setaf");
  found.background_format = entry_string("setab");
  if (colours >= 8 && !found.foreground_format.empty() && !found.background_format.empty() &&
      !found.reset.empty() && !set("NO_COLOR")) {
    found.colours = colours;
    found.default_colours = entry_string("op");
  } else {
    found.foreground_format.clear();
    found.background_format.clear();
  }
  found.mouse = !entry_string("kmous").empty();
  found.window_operations = entry_flag("XT");
  found.title = found.window_operations || !entry_string("TS").empty() ||
                (entry_flag("hs") && !entry_string("tsl").empty());
  found.title_stack = found.title &&
                      found.enter_alternate_screen.find("\x1b[22;") != std::string::npos &&
                      found.leave_alternate_screen.find("\x1b[23;") != std::string::npos;
  // GNU screen names its session in STY, tmux its server in TMUX; whichever is the terminal,
  // even one inside the other, the same question tells.
  found.alternate_screen_in_doubt =
      !found.enter_alternate_screen.empty() && (set("STY") || set("TMUX"));
  return found;
}

#else

// Built without terminfo (a cross build for a system whose library was not at hand): plain
// text, as for a terminal without an entry.
description looked_up() {
  return {};
}

std::string with_parameters(const std::string&, int, int = 0) {
  return {};
}

#endif

}  // namespace

std::string description::move_cursor(int row, int column) const {
  return with_parameters(cursor_format, row, column);
}

std::string description::foreground(int index) const {
  return with_parameters(foreground_format, index);
}

std::string description::background(int index) const {
  return with_parameters(background_format, index);
}

const description& terminal_description() {
  static const description found = looked_up();
  return found;
}

}  // namespace gongjv::platform::terminal

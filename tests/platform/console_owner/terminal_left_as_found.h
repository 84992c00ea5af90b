// What the bytes a terminal received say about the state it was left in.
#pragma once

#include <termios.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace gongjv::testing {

inline std::size_t count_of(std::string_view bytes, std::string_view sequence) {
  std::size_t count = 0;
  for (auto at = bytes.find(sequence); at != std::string_view::npos;
       at = bytes.find(sequence, at + sequence.size())) {
    ++count;
  }
  return count;
}

// Whether off came after the last on (or neither came).
inline bool switched_off_last(std::string_view bytes, std::string_view on, std::string_view off) {
  const auto last_on = bytes.rfind(on);
  return last_on == std::string_view::npos ||
         (bytes.rfind(off) != std::string_view::npos && bytes.rfind(off) > last_on);
}

// The state a terminal was left in, on an xterm: titles pushed (by the title stack, or with the
// alternate screen) and popped, alternate screens entered and left, and whether mouse tracking,
// the cursor and the line modes of the input were put back.
struct left_behind {
  std::size_t title_pushes, title_pops, screens_entered, screens_left;
  bool tracking_off, cursor_shown;
  tcflag_t line_modes;
  bool operator==(const left_behind&) const = default;
};

inline void PrintTo(const left_behind& seen, std::ostream* out) {
  *out << "titles pushed " << seen.title_pushes << " popped " << seen.title_pops
       << ", alternate screens entered " << seen.screens_entered << " left " << seen.screens_left
       << ", tracking off " << seen.tracking_off << ", cursor shown " << seen.cursor_shown
       << ", line modes " << std::hex << seen.line_modes << std::dec;
}

constexpr tcflag_t line_modes = ICANON | ECHO | ISIG;

inline left_behind look_at(std::string_view bytes, const termios& mode) {
  return {count_of(bytes, "\x1b[22;0t") + count_of(bytes, "\x1b[22;0;0t"),
          count_of(bytes, "\x1b[23;0t") + count_of(bytes, "\x1b[23;0;0t"),
          count_of(bytes, "\x1b[?1049h"),
          count_of(bytes, "\x1b[?1049l"),
          switched_off_last(bytes, "\x1b[?1003h", "\x1b[?1003l"),
          switched_off_last(bytes, "\x1b[?25l", "\x1b[?25h"),
          mode.c_lflag & line_modes};
}

// As found, after a program that took the alternate screen screens times and made a title of
// its own: one title pushed on the title stack and one with each alternate screen, each popped.
inline left_behind as_found(std::size_t screens) {
  return {screens + 1, screens + 1, screens, screens, true, true, line_modes};
}

}  // namespace gongjv::testing

// What the terminal of standard output can do, as its terminfo entry (the entry TERM names)
// describes it. The session sends only what is described here: with TERM unset, TERM=dumb or no
// entry for it, nothing at all, and the programs write plain text. NO_COLOR (any non-empty
// value) takes away the colours alone.
#pragma once

#include <string>

namespace gongjv::platform::terminal {

struct description {
  // The entry's own strings, padding removed; empty where the entry has none.
  std::string reset;  // every attribute and colour off (sgr0)
  std::string bold, reverse, underline;
  std::string default_colours;  // the terminal's own foreground and background (op)
  std::string clear;            // the whole screen, cursor home
  std::string erase_to_end;     // of the line (el)
  std::string hide_cursor, show_cursor;
  std::string enter_alternate_screen, leave_alternate_screen;

  // How many colours may be asked for: 0 without colours or under NO_COLOR; 8 or more else.
  int colours = 0;

  // Sequences no standard capability names, sent where the entry shows a terminal that has
  // them: xterm's mouse reports (the entry reads mouse input, kmous), a title (XT, TS, or a
  // status line the title goes to), the title stack (xterm's entries push and pop the title
  // around the alternate screen), window operations such as reporting and setting the size
  // (XT).
  bool mouse = false, title = false, title_stack = false, window_operations = false;

  // The terminal is a multiplexer (GNU screen, tmux), which takes the alternate screen's
  // sequences whether or not it shows that screen, as a setting of its own says: see
  // alternate_screen_probe.h.
  bool alternate_screen_in_doubt = false;

  // Parameterised strings; empty where the entry lacks them (or colours are off).
  std::string move_cursor(int row, int column) const;  // 0-based
  std::string foreground(int index) const;
  std::string background(int index) const;

  std::string cursor_format, foreground_format, background_format;
};

// Looked up once, at the first call.
const description& terminal_description();

}  // namespace gongjv::platform::terminal

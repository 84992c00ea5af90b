// Whether the terminal decodes UTF-8, for a locale that names no character set (C, POSIX): there
// the terminal may be an xterm started under LANG=C, which takes each byte as a character of
// Latin-1 and 0x80-0x9F as C1 controls, some of which make it answer. The terminal is asked as
// it is shown text: a character whose UTF-8 holds no byte in 0x80-0x9F (U+00E9, C3 A9) between
// two cursor-position requests; a terminal decoding UTF-8 moves the cursor one cell, an 8-bit
// one two (Ã©). The probe is erased at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gongjv::platform::posix {

// Asked once, at the first call, while standard input and output are both the terminal of the
// job in front and TERM names one (not dumb); true when it decodes UTF-8, and also when it could
// not be asked or did not answer in a short time (200 ms), as UTF-8 is what the terminals of ssh
// sessions and containers without a locale speak.
bool terminal_decodes_utf8();

// What was typed while the terminal was asked, read with its answers and kept for the program:
// given once, to the first reader of standard input, then empty.
std::string take_typed_while_asked();

// Cursor position reports (ESC [ row ; column R) taken out of input, in which other bytes may
// come before, between and after them: those are kept, in order and as they came. A report cut
// short at the end of a piece waits for the next.
class position_reports {
 public:
  struct position {
    int row = 0, column = 0;
  };

  void feed(std::string_view bytes);
  const std::vector<position>& found() const { return found_; }
  // The bytes that were no report, with any report cut short at the end.
  std::string others() const { return others_ + pending_; }

 private:
  std::vector<position> found_;
  std::string others_, pending_;
};

}  // namespace gongjv::platform::posix

// What the bytes a terminal sends as input say, in the terms of the Windows console: the cell
// and buttons of the mouse from xterm SGR mouse reports, and the keys typed, by virtual-key
// code. Pure code: built on every platform, and tested without a terminal.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

namespace gongjv::platform::terminal {

struct cell {
  int row = 0, column = 0;  // 1-based
};

class input_decoder {
 public:
  // Decodes what it can. An escape sequence cut short waits for the next bytes, so that where
  // one read ends changes nothing, except right after an escape byte: a lone escape at the end
  // is the Escape key. A sequence that has not ended within 32 bytes is noise, and its escape
  // byte is dropped.
  void feed(std::string_view bytes);

  // The cell of the last mouse report; false while none has come.
  bool mouse(cell& position) const;

  // Whether the key is down, and forgets a press once it has been answered. A mouse button is
  // down while it is held, and also at the first query after a press that ended before it, as
  // long as the mouse has not moved without a button since. Any other key is down when it was
  // typed since its last query.
  bool take(int virtual_key);

 private:
  std::size_t decode_escape(std::string_view rest);
  std::size_t decode_mouse_report(std::string_view rest);
  void mouse_report(int code, cell position, bool released);
  void type_cursor_key(char final_byte);  // of a CSI or SS3 sequence; other sequences are no key
  void type(unsigned char byte);

  std::string pending_;
  cell mouse_;
  bool mouse_seen_ = false;
  unsigned held_ = 0;     // mouse buttons down, as virtual-key bits
  unsigned pressed_ = 0;  // mouse buttons pressed since their last query
  std::bitset<256> typed_;
};

// The text a person typed on a terminal, with the terminal's replies taken out. A terminal
// answers some sequences whenever they reach it (its identity ESC [ ... c, the cursor position
// ESC [ ... R, a status ESC [ ... n, colours and titles in OSC strings, DCS strings), and a reply
// that arrives while a line is typed is no part of what was typed. Every complete escape
// sequence is taken out: CSI and SS3 sequences, the strings OSC, DCS, SOS, PM and APC (ended by
// BEL or ESC \), and the short ones (ESC with intermediates and a final byte). A sequence cut
// short waits for the next bytes, so that where one read ends changes nothing. One broken by a
// byte that cannot belong to it (a line end, another control) or longer than any reply was
// typed as it stands, and is kept up to that byte.
class typed_text {
 public:
  // The typed bytes of what has come so far; those of a sequence not yet ended are held back.
  std::string feed(std::string_view bytes);

  // At the end of the input: the bytes held back, as typed.
  std::string finish();

 private:
  std::string pending_;
};

}  // namespace gongjv::platform::terminal

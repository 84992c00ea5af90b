// Whether the terminal decodes UTF-8, for a locale that names no character set (C, POSIX): there
// the terminal may be an xterm started under LANG=C, which takes each byte as a character of
// Latin-1 and 0x80-0x9F as C1 controls, some of which make it answer. The terminal is asked as
// it is shown text: a character whose UTF-8 holds no byte in 0x80-0x9F (U+00E9, C3 A9) between
// two cursor-position requests; a terminal decoding UTF-8 moves the cursor one cell, an 8-bit
// one two (Ã©). The probe is erased at once.
#pragma once

namespace gongjv::platform::posix {

// Asked once, at the first call (see ask_positions); true when it decodes UTF-8, and also when
// it could not be asked or did not answer in a short time (200 ms), as UTF-8 is what the
// terminals of ssh sessions and containers without a locale speak. What was typed meanwhile is
// the program's (see take_typed_while_asked).
bool terminal_decodes_utf8();

}  // namespace gongjv::platform::posix

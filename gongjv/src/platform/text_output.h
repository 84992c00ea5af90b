// Text of the standard streams: real on every build (text_output.cpp in posix/ and win32/). A
// Windows console shows a byte as a character of its own code page, so there text written to
// std::cout, std::cerr and std::clog while the stream is a console goes through WriteConsoleW,
// converted from the code page the text is held in. A terminal shows bytes as characters of the
// locale's character set, so text written to those streams while they are a terminal is
// converted to it from UTF-8 when it is another (see posix/character_set.h), and std::cin reads
// a terminal's typed text without the terminal's replies. A file or a pipe gets and gives the
// bytes as they are.
#pragma once

#include <ostream>
#include <string_view>

namespace gongjv::platform {

// Puts the conversion in place; done before main and, on Windows, at the library's first console
// change, whichever comes first, and once only.
void route_standard_text();

// The code page of the program's own text (see gongjv::set_text_code_page).
void hold_text_in(unsigned code_page);
unsigned text_code_page();

// Writes one of the library's own texts, which are UTF-8, and flushes the stream: converted
// from UTF-8 on a console whatever code page the program's text is held in.
void write_library_text(std::ostream& stream, std::string_view text);

}  // namespace gongjv::platform

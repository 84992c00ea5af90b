// The character set of the terminal, as the locale of the environment names it (LC_ALL,
// LC_CTYPE, LANG), and the conversion of text to it. The program's text is UTF-8; a terminal
// started in a locale of another character set (zh_CN.GB18030, en_US.ISO-8859-1) shows bytes as
// characters of that set.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace gongjv::platform::posix {

// The character set the locale of the environment names, as iconv names it; empty for UTF-8,
// for the C and POSIX locales (which name ASCII, and no set of their own) and for a locale that
// is not installed, which leaves the program in the C locale. Read once, from a locale object
// of its own: the program's locale is never changed.
const std::string& locale_character_set();

// Whether the locale names no character set (C, POSIX).
bool locale_names_no_character_set();

// The character set text is converted to on a terminal: the locale's; in a locale that names
// none, Latin-1 on a terminal that does not decode UTF-8 (see utf8_probe.h, asked at the first
// call), so that no byte of UTF-8 reaches it as a C1 control, and none on any other.
const std::string& terminal_character_set();

// The character of the locale's character set that starts text, converted to UTF-8 into
// character; gives the bytes it took, 0 when text starts with none (a byte the set has no
// character for, or one cut short). Where the locale names UTF-8 or no set, a well-formed UTF-8
// character as it stands.
std::size_t first_locale_character(std::string_view text, std::string& character);

// Text converted from UTF-8 to a character set, for text that may come a piece at a time: a
// character split between two pieces is held back and converted whole with the next. Every
// character the set lacks is shown as '?', as are bytes that are no UTF-8 and the C1 controls
// (U+0080 to U+009F), so that no control reaches the terminal as text. With no character set,
// or one iconv cannot convert to, text passes as it is.
class text_conversion {
 public:
  explicit text_conversion(const std::string& character_set);
  ~text_conversion();
  text_conversion(const text_conversion&) = delete;
  text_conversion& operator=(const text_conversion&) = delete;

  std::string convert(std::string_view text);

  // The character held back, as '?', when no more text comes.
  std::string finish();

 private:
  iconv_t iconv_;
  std::string held_;
};

// The character set of the text written to fd: the terminal's while fd is a terminal, the
// locale's else.
const std::string& character_set_of(int fd);

// A whole UTF-8 text as it shows once written to fd: each character its character set lacks,
// and each byte that is no UTF-8 or a C1 control, as '?'.
std::string as_shown(std::string_view text, int fd);

// A whole UTF-8 text as the terminal's character set has it, for bytes written past the
// standard streams (the title set up again after a stop).
std::string in_terminal_character_set(std::string_view text);

}  // namespace gongjv::platform::posix

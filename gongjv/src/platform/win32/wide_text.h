// Text in a code page and the UTF-16 that the console and the wide system calls take. The
// program holds its text, paths included, in one code page (gongjv::set_text_code_page); these
// are the only conversions between the two.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gongjv::platform {

// Bytes that start no character of the code page become U+FFFD.
std::wstring to_wide(std::string_view text, unsigned code_page);

// A character the code page cannot hold becomes unheld_mark(code_page), never a look-alike or
// '?': a path holding it is refused (see forbidden_character) rather than naming another file.
std::string from_wide(std::wstring_view text, unsigned code_page);

// A byte that starts no character of the code page: 0xFF in UTF-8 and in GBK. A single-byte code
// page that has a character for every byte gets '?', which no Windows path may hold.
char unheld_mark(unsigned code_page);

// The length of the first count bytes that end on a whole character of the code page, so that
// a character split between two pieces of text is converted whole with the next one. Bytes
// that start no character count as whole (they come out as U+FFFD).
std::size_t whole_characters(unsigned code_page, const char* bytes, std::size_t count);

// A path of the program's text, for the wide calls.
std::wstring wide_path(std::string_view path);

}  // namespace gongjv::platform

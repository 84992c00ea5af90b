// Text in a code page and the UTF-16 that the console and the wide system calls take. The
// program holds its text, paths included, in one code page (gongjv::set_text_code_page); these
// are the only conversions between the two.
//
// A character the code page cannot hold is carried in it as a byte that starts no character of
// it, 0xFF, and six hexadecimal digits of the character's number (FF "01F600"), so that a folder
// typed with it is made with it and a message shows it; where 0xFF is a character (a single-byte
// code page that has one for every byte), it becomes '?', which no Windows path may hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gongjv::platform {

// Bytes that start no character of the code page become U+FFFD; carried characters come back.
std::wstring to_wide(std::string_view text, unsigned code_page);

// A character the code page cannot hold is carried, never a look-alike.
std::string from_wide(std::wstring_view text, unsigned code_page);

// Whether every byte of text is part of a character of the code page or of a carried one.
bool holds_only_characters(std::string_view text, unsigned code_page);

// The length of the carried character that starts text: 7, or 0 when none does.
std::size_t carried_length(std::string_view text, unsigned code_page);

// The text with each carried character as its number, U+XXXX, for a reader of the bytes.
std::string carried_as_numbers(std::string_view text, unsigned code_page);

// The length of the first count bytes that end on a whole character of the code page, so that
// a character split between two pieces of text is converted whole with the next one. Bytes
// that start no character count as whole (they come out as U+FFFD).
std::size_t whole_characters(unsigned code_page, const char* bytes, std::size_t count);

// A path of the program's text, for the wide calls.
std::wstring wide_path(std::string_view path);

}  // namespace gongjv::platform

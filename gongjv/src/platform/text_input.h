// Text that comes into the program: real on every build (text_input.cpp in posix/ and win32/).
// A terminal gives bytes as they are. On Windows the command line and what is typed at a console
// are UTF-16, converted to the code page the program holds its text in (see text_output.h), so
// that a name reads as the person wrote it whatever the system's or the console's code page.
// Redirected to std::cin, text is converted too: from UTF-8 after a byte-order mark, else from
// the console's input code page where a console is attached, else it is taken as the program's.
// The file functions read redirected input as the bytes it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gongjv::platform {

// The program's arguments, its own name first (see gongjv::command_line_arguments).
std::vector<std::string> program_arguments(int count, char** arguments);

// The character of such text that starts text, put into character in the program's text, and
// the bytes it took; 0 when none starts there (see gongjv::first_system_character).
std::size_t first_system_character(std::string_view text, std::string& character);

// Such text as UTF-8, each byte that starts no character as U+FFFD; whole says there was none
// (see gongjv::system_text_as_utf8).
std::string system_text_as_utf8(std::string_view text, bool& whole);

}  // namespace gongjv::platform

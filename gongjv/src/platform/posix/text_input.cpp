/*
 * Reads text in the locale's character set one character at a time through first_locale_character
 * and joins the results as UTF-8.
 */
#include "platform/text_input.h"

#include "platform/posix/character_set.h"

namespace gongjv::platform {

std::vector<std::string> program_arguments(int count, char** arguments) {
  return {arguments, arguments + count};
}

std::size_t first_system_character(std::string_view text, std::string& character) {
  return posix::first_locale_character(text, character);
}

std::string system_text_as_utf8(std::string_view text, bool& whole) {
  whole = true;
  std::string utf8, character;
  while (!text.empty()) {
    const std::size_t length = posix::first_locale_character(text, character);
    // Bytes that give no character cost one byte and one U+FFFD each, so the loop always moves on.
    if (length == 0) {
      whole = false;
      utf8 += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      utf8 += character;
      text.remove_prefix(length);
    }
  }
  return utf8;
}

}  // namespace gongjv::platform

#include "platform/text_input.h"

#include "platform/posix/character_set.h"

namespace gongjv::platform {

std::vector<std::string> program_arguments(int count, char** arguments) {
  return {arguments, arguments + count};
}

std::size_t first_system_character(std::string_view text, std::string& character) {
  return posix::first_locale_character(text, character);
}

}  // namespace gongjv::platform

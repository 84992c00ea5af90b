// Code page 936 bytes, escaped so that no compiler re-encodes them.
#include <gongjv>
#include <utility>

#include "texts.h"

namespace texts {

const unsigned code_page = 936;

const std::string_view title = "\xCE\xC4\xBC\xFE";
const std::string_view layers_question =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xB6\xD1\xB5\xFE\xB5\xC4\xB2\xE3\xCA\xFD";
const std::string_view count_question =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xCA\xE4\xB3\xF6\xB5\xC4\xCE\xC4\xBC\xFE"
    "\xB5\xC4\xCA\xFD\xC1\xBF";
const std::string_view location_question =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xCA\xE4\xB3\xF6\xB5\xC4\xCE\xBB\xD6\xC3";
const std::string_view working = "\xC9\xFA\xB3\xC9\xD6\xD0...";
const std::string_view done = "\xC9\xFA\xB3\xC9\xB3\xC9\xB9\xA6";
const std::string_view failed = "\xC9\xFA\xB3\xC9\xCA\xA7\xB0\xDC";

printable_character printable_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x20 || lead == 0x7F) return {};
  // A GBK character, or one GBK cannot hold that the library carries in it.
  gongjv::system_character character = gongjv::first_system_character(text.substr(at));
  return {character.length, std::move(character.text)};
}

}  // namespace texts

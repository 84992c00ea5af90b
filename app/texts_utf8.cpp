/*
 * Holds the dialogue's texts as UTF-8 and turns the system's characters into UTF-8 for messages,
 * marking those to be escaped with a length of 0.
 */
#include <gongjv>
#include <utility>

#include "texts.h"

namespace texts {

const unsigned code_page = 65001;

const std::string_view title = "文件";
const std::string_view layers_question = "请输入你想要堆叠的层数";
const std::string_view count_question = "请输入你想要输出的文件的数量";
const std::string_view location_question = "请输入你想要输出的位置";
const std::string_view working = "生成中...";
const std::string_view done = "生成成功";
const std::string_view failed = "生成失败";

printable_character printable_at(std::string_view text, std::size_t at) {
  gongjv::system_character character = gongjv::first_system_character(text.substr(at));
  if (character.length == 0) return {};
  // The tests look at the converted UTF-8, not at the input bytes. The second byte is read only
  // after a lead of 0xC2: U+009B is 0xC2 0x9B and is escaped.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character.text[i]); };
  // The C1 controls U+0080 to U+009F act on terminals as the 7-bit ones do.
  if (byte(0) < 0x20 || byte(0) == 0x7F || (byte(0) == 0xC2 && byte(1) <= 0x9F)) return {};
  return {character.length, std::move(character.text)};
}

}  // namespace texts

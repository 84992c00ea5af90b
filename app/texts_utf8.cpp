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

std::size_t printable_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  if (lead < 0x80) return lead < 0x20 || lead == 0x7F ? 0 : 1;
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = at + 1; i < at + length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // The C1 controls U+0080 to U+009F act on terminals as the 7-bit ones do.
  if (lead == 0xC2 && byte(at + 1) <= 0x9F) return 0;
  return length;
}

}  // namespace texts

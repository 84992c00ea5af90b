// The dialogue's texts in the console's encoding: GBK bytes on Windows, UTF-8 on terminals.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace texts {

// The Windows code page of these texts, for converting them on a console.
extern const unsigned code_page;

extern const std::string_view title;              // 文件
extern const std::string_view layers_question;    // 请输入你想要堆叠的层数
extern const std::string_view count_question;     // 请输入你想要输出的文件的数量
extern const std::string_view location_question;  // 请输入你想要输出的位置
extern const std::string_view working;            // 生成中...
extern const std::string_view done;               // 生成成功
extern const std::string_view failed;             // 生成失败

// The character of a path or an answer that starts at text[at], as a message shows it: in the
// texts' encoding, and the bytes of text it took; length 0 for a byte to be shown escaped: a
// control character's, or one that starts no character of the system's text (the locale's
// character set on a terminal, so that a GB18030 or Latin-1 name reads there as it is).
struct printable_character {
  std::size_t length = 0;
  std::string shown;
};
printable_character printable_at(std::string_view text, std::size_t at);

}  // namespace texts

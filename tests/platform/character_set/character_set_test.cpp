// Text converted for a terminal in another character set and back, by the system's iconv.
#include "platform/posix/character_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gongjv::platform::posix {
namespace {

// What the pieces give, converted one after another, then ended.
std::string converted(const std::string& set, const std::vector<std::string>& pieces) {
  text_conversion conversion(set);
  std::string text;
  for (const std::string& piece : pieces) text += conversion.convert(piece);
  return text + conversion.finish();
}

struct conversion_case {
  const char* name;
  const char* set;
  std::vector<std::string> pieces;
  std::string expected;
  friend void PrintTo(const conversion_case& c, std::ostream* out) { *out << c.name; }
};

class text_conversion_cases : public ::testing::TestWithParam<conversion_case> {};

TEST_P(text_conversion_cases, give_the_expected_bytes) {
  const auto& c = GetParam();
  EXPECT_EQ(converted(c.set, c.pieces), c.expected);
}

const auto case_name = [](const auto& info) { return std::string(info.param.name); };

// 文件 is CE C4 BC FE in GB18030; é is E9 in Latin-1.
INSTANTIATE_TEST_SUITE_P(
    to_the_terminal, text_conversion_cases,
    ::testing::Values(
        conversion_case{"chinese_in_gb18030",
                        "GB18030",
                        {"\x1b]0;\xe6\x96\x87\xe4\xbb\xb6\a>>"},
                        "\x1b]0;\xce\xc4\xbc\xfe\a>>"},
        conversion_case{"character_split_between_writes",
                        "GB18030",
                        {"\xe6", "\x96", "\x87\xe4\xbb", "\xb6"},
                        "\xce\xc4\xbc\xfe"},
        conversion_case{
            "latin1_keeps_what_it_has", "ISO-8859-1", {"caf\xc3\xa9\r\n"}, "caf\xe9\r\n"},
        // 的 is E7 9A 84 in UTF-8: sent as it is, its 9A would be a C1 control on the terminal.
        conversion_case{"latin1_lacks_chinese", "ISO-8859-1", {"\xe7\x9a\x84x"}, "?x"},
        conversion_case{"c1_controls_are_no_text",
                        "ISO-8859-1",
                        {"a\xc2\x9a"
                         "b\xc2\x85"},
                        "a?b?"},
        conversion_case{"bytes_that_are_no_utf8",
                        "ISO-8859-1",
                        {"\x9a\xff\xe6"
                         "A\xed\xa0\x80"},
                        "???A?"},
        conversion_case{"cut_off_at_the_end", "GB18030", {"1\xe6\x96"}, "1?"},
        conversion_case{
            "no_character_set_passes_bytes", "", {"\xe7\x9a\x84\x9a"}, "\xe7\x9a\x84\x9a"}),
    case_name);

// Where one piece ends and the next begins changes nothing.
TEST(text_conversion, pieces_split_anywhere_give_what_one_piece_gives) {
  const std::string utf8 = "a\xe6\x96\x87\xc3\xa9\xf0\x9f\x98\x80\xc2\x9a\x9a\xe4\xbb\xb6z";
  for (const char* set : {"GB18030", "ISO-8859-1"}) {
    const std::string whole = converted(set, {utf8});
    for (std::size_t split = 1; split < utf8.size(); ++split) {
      EXPECT_EQ(converted(set, {utf8.substr(0, split), utf8.substr(split)}), whole)
          << set << " split at " << split;
    }
  }
}

}  // namespace
}  // namespace gongjv::platform::posix

// The terminal's answers to the UTF-8 probe, taken out of what was typed meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/terminal_answers.h"

namespace gongjv::platform::posix {
namespace {

struct reports_case {
  const char* name;
  std::vector<std::string> pieces;  // as the reads gave them
  std::vector<int> columns;         // of the reports found, row 1 each
  std::string others;
};

const reports_case cases[] = {
    {"two_reports_alone", {"\x1b[1;1R\x1b[1;3R"}, {1, 3}, ""},
    {"typed_before_between_and_after", {"2 3 x\n\x1b[1;5R", "q\x1b[1;6Rz"}, {5, 6}, "2 3 x\nqz"},
    {"cut_anywhere", {"a\x1b", "[1", ";", "12", "R", "b"}, {12}, "ab"},
    // Keys typed are no reports and stay as they came: an arrow key, Escape, a row alone.
    {"other_sequences_kept", {"\x1b[A\x1bx\x1b[1R\x1b[;2R"}, {}, "\x1b[A\x1bx\x1b[1R\x1b[;2R"},
    {"a_report_cut_short_at_the_end_is_kept", {"k\x1b[1;"}, {}, "k\x1b[1;"},
};

class position_reports_cases : public ::testing::TestWithParam<reports_case> {};

TEST_P(position_reports_cases, take_out_the_reports_and_keep_the_rest) {
  position_reports reports;
  for (const std::string& piece : GetParam().pieces) reports.feed(piece);
  std::vector<int> columns;
  for (const auto& found : reports.found()) {
    EXPECT_EQ(found.row, 1);
    columns.push_back(found.column);
  }
  EXPECT_EQ(columns, GetParam().columns);
  EXPECT_EQ(reports.others(), GetParam().others);
}

INSTANTIATE_TEST_SUITE_P(answers, position_reports_cases, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gongjv::platform::posix

// Each descriptive name does what the short name beside it does: the same calls of the console,
// the same text drawn and the same answer.
#include <functional>
#include <gongjv>
#include <string>
#include <vector>

#include "fakes/recording_platform.h"

namespace gongjv {
namespace {

// An int passed to shown would convert to bool here, and any nonzero value would read "true", so
// the palette cases below go through std::to_string instead.
std::string shown(bool answer) {
  return answer ? "true" : "false";
}
// A pair and the struct that names its two values read alike when the values are in the order
// the pair has them.
std::string shown(long long first, long long second) {
  // The text keeps the order: a pair of 3 and 7 and a position at row 3, column 7 both read "3,7",
  // while swapped values read "7,3" and fail the comparison.
  return std::to_string(first) + "," + std::to_string(second);
}
std::string shown(const pair_result& answer) {
  return shown(answer.first, answer.second);
}
std::string shown(const column_range& answer) {
  return shown(answer.first, answer.last);
}
std::string shown(const position& answer) {
  return shown(answer.row, answer.column);
}
std::string shown(const rows_and_columns& answer) {
  return shown(answer.rows, answer.columns);
}
// The empty answer only gives a call the std::function<std::string()> shape that run() takes; such
// a case is compared by its recorded calls, row 3 and the attribute.
template <class Call>
std::string none(Call call) {
  call();
  return "";
}

// Puts the fake console into one scripted state before each call, so a difference between two
// outcomes comes from the calls and not from what ran earlier.
class descriptive_names : public fake::recorded_test {
 protected:
  // The mouse over row 3, column 5 of the client area, the left button down.
  void script_the_console() {
    answers().client_origin = {100, 50};
    // Cells count from 1 and measure 8 by 16 pixels. The mouse is at (132, 82), 32 pixels right of
    // the origin and 32 below it: column 32 / 8 + 1 = 5, row 32 / 16 + 1 = 3.
    answers().mouse = {100 + 4 * 8, 50 + 2 * 16};
    // The high bit of a key state marks the key as down; 0x8000 is too large for a 16-bit short,
    // hence the cast.
    answers().key_states[key::left_button] = static_cast<short>(0x8000);
  }
  struct outcome {
    std::string answer;
    std::vector<std::string> calls;
    // One row is enough because each case below that draws text names row 3; a case drawing
    // elsewhere would need its row kept too.
    std::string row_3;
    unsigned short attribute;
  };
  outcome run(const std::function<std::string()>& call) {
    // The script has to follow reset(), which drops the calls, the drawing and the scripted
    // answers of the run before.
    reset();
    script_the_console();
    std::string answer = call();
    return {answer, calls(), console().row_text(3), console().attribute};
  }
};

TEST_F(descriptive_names, do_what_the_short_names_do) {
  struct name_case {
    const char* name;
    std::function<std::string()> short_name, descriptive;
  };
  // Both lambdas of a case must pass the same arguments. With the mouse at column 5, pdbj is
  // hovered over its range 4 to 6, and so is pddj_kh: "<" takes column 2, the bracket column 3 and
  // the label columns 4 and 5.
  const name_case cases[] = {
      {"in_str", [] { return in_str(-42); }, [] { return decimal_text(-42); }},
      {"biaoti", [] { return none([] { biaoti(60, 20, "t"); }); },
       [] { return none([] { set_size_and_title(60, 20, "t"); }); }},
      {"cd", [] { return none([] { cd(0); }); }, [] { return none([] { clear_screen(0); }); }},
      {"de", [] { return none([] { de(0x1E); }); }, [] { return none([] { set_colour(0x1E); }); }},
      {"djde1", [] { return std::to_string(djde1(9)); },
       [] { return std::to_string(eight_colour_palette(9)); }},
      {"djde2", [] { return none([] { djde2(4); }); },
       [] { return none([] { use_eight_colour_palette(4); }); }},
      {"pzde1", [] { return std::to_string(pzde1(5)); },
       [] { return std::to_string(five_colour_palette(5)); }},
      {"pzde2", [] { return none([] { pzde2(3); }); },
       [] { return none([] { use_five_colour_palette(3); }); }},
      {"ggb", [] { return none(ggb); }, [] { return none(fix_window_frame); }},
      {"SetWindowTopMost", [] { return shown(SetWindowTopMost(fake::handle(1), true, false)); },
       [] { return shown(set_window_topmost(fake::handle(1), true, false)); }},
      {"ycbj", [] { return none(ycbj); }, [] { return none(quick_edit_off); }},
      {"ycgb", [] { return none(ycgb); }, [] { return none(hide_cursor); }},
      {"axj", [] { return shown(axj(key::left_button)); },
       [] { return shown(key_down(key::left_button)); }},
      {"ax", [] { return shown(ax(key::left_button)); },
       [] { return shown(key_down(key::left_button)); }},
      {"ydgb", [] { return shown(ydgb(3, 7)); }, [] { return shown(move_cursor(3, 7)); }},
      {"ydgb_zj text", [] { return shown(ydgb_zj(3, "abc")); },
       [] { return shown(move_to_centre_column(3, "abc")); }},
      {"ydgb_zj width", [] { return shown(ydgb_zj(3, 5)); },
       [] { return shown(move_to_centre_column(3, 5)); }},
      {"ydgb_zj_sc", [] { return none([] { ydgb_zj_sc(3, "abc"); }); },
       [] { return none([] { write_at_centre_column(3, "abc"); }); }},
      {"ydgb_zj_hl", [] { return shown(ydgb_zj_hl("abcd")); },
       [] { return shown(centre_column_range("abcd")); }},
      {"wz", [] { return shown(wz(true, true)); },
       [] { return shown(mouse_position(true, true)); }},
      {"GetActiveWindowSize", [] { return shown(GetActiveWindowSize()); },
       [] { return shown(active_window_size()); }},
      {"console_size", [] { return shown(console_size()); },
       [] { return shown(text_area_size()); }},
      {"pdbj", [] { return shown(pdbj(3, 4, 4, 6, 10, "abc")); },
       [] { return shown(hover_button(3, 4, 4, 6, 10, "abc")); }},
      {"pddj_zj", [] { return shown(pddj_zj(3, 10, "ab")); },
       [] { return shown(hover_button_at_centre_column(3, 10, "ab")); }},
      {"pddj_zj_kh", [] { return shown(pddj_zj_kh(3, 10, "ab", "<", ">")); },
       [] { return shown(bracketed_hover_button_at_centre_column(3, 10, "ab", "<", ">")); }},
      {"pddj_kh", [] { return shown(pddj_kh(3, 2, 10, "ab", "<", ">")); },
       [] { return shown(bracketed_hover_button(3, 2, 10, "ab", "<", ">")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Once first, so that what the library records at its first call is recorded by then.
    run(c.short_name);
    // Expected and actual are now both later calls. A call recorded just once would otherwise
    // stand in expected and be absent from actual.
    const auto expected = run(c.short_name);
    const auto actual = run(c.descriptive);
    // Two empty answers with two empty call lists would compare equal without testing anything.
    EXPECT_FALSE(expected.answer.empty() && expected.calls.empty()) << "nothing to compare";
    EXPECT_EQ(actual.answer, expected.answer);
    EXPECT_EQ(actual.calls, expected.calls);
    EXPECT_EQ(actual.row_3, expected.row_3);
    EXPECT_EQ(actual.attribute, expected.attribute);
  }
}

// wjcc makes folders: through the fake's folders, the same folder made and the same path.
TEST_F(descriptive_names, make_folder_and_join_is_wjcc) {
  const std::string joined = wjcc("a/b", "c");
  // A copy, taken before reset() empties the list.
  const auto made = calls();
  // Ends the test here, since an empty list would also match a second call that made no folder.
  ASSERT_FALSE(made.empty());
  reset();
  EXPECT_EQ(make_folder_and_join("a/b", "c"), joined);
  EXPECT_EQ(calls(), made);
}

}  // namespace
}  // namespace gongjv

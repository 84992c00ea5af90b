/*
 * Draws text buttons and reports whether one is pressed at the moment of the call, so a caller
 * polls by calling again. The other functions work out where the label lies and leave its drawing,
 * lighting and mouse test to pdbj. The bracketed forms write their brackets first, so these appear
 * even when pdbj returns early because the program is not in the foreground.
 */
#include <gongjv>
#include <iostream>

#include "console/cell_width.h"

namespace gongjv {
namespace {

long long cells(const std::string& text) {
  return static_cast<long long>(cells_on_output(text));
}

}  // namespace

// The lit range, first to last inclusive, is separate from column, where the text is written.
// Attribute 4 becomes 0x40 when lit.
bool pdbj(int row, int column, int first, int last, int attribute, std::string text) {
  if (!in_foreground()) return false;
  ycgb();
  ycbj();
  const auto [mouse_row, mouse_column] = wz(true, true);
  const bool hovered = mouse_row == row && first <= mouse_column && mouse_column <= last;
  ydgb(row, column);
  // Lit, the colour becomes the background; unsigned, so a large attribute cannot overflow.
  de(hovered ? static_cast<int>((static_cast<unsigned>(attribute) << 4) & 0xFFFF) : attribute);
  std::cout << text;
  // The state of the button, not a click: holding it down gives true on every call.
  const bool pressed = hovered && axj(key::left_button);
  de(attribute::white);
  return pressed;
}

bool pddj_zj(int row, int attribute, std::string text) {
  const auto [first, last] = ydgb_zj_hl(text);
  const int column = static_cast<int>(first);
  return pdbj(row, column, column, static_cast<int>(last), attribute, std::move(text));
}

bool hover_button_centred_in_width(int row, int attribute, std::string text) {
  const auto [first, last] = centred_in_width(text);
  const int column = static_cast<int>(first);
  return pdbj(row, column, column, static_cast<int>(last), attribute, std::move(text));
}

bool pddj_zj_kh(int row, int attribute, std::string label, std::string before, std::string after) {
  const auto [first, last] = ydgb_zj_hl(label);
  // With the label at 18 and two cells before it, writing starts at 15 and the bracket lands on
  // 17.
  ydgb(row, first - cells(before) - 1);
  std::cout << before << '[';
  // Right after the label for every length: at the last column of the mouse range, an odd
  // label would cover its own bracket.
  ydgb(row, first + cells(label));
  std::cout << ']' << after;
  const int column = static_cast<int>(first);
  return pdbj(row, column, column, static_cast<int>(last), attribute, std::move(label));
}

bool pddj_kh(int row, int column, int attribute, std::string label, std::string before,
             std::string after) {
  // From column 10 with two cells before a label of four, the label covers 13 to 16 and the
  // brackets stand at 12 and 17.
  const long long label_column = column + cells(before) + 1;
  const long long label_end = label_column + cells(label) - 1;
  ydgb(row, column);
  std::cout << before << '[';
  ydgb(row, label_end + 1);
  std::cout << ']' << after;
  const int label_start = static_cast<int>(label_column);
  return pdbj(row, label_start, label_start, static_cast<int>(label_end), attribute,
              std::move(label));
}

}  // namespace gongjv

/*
 * Moves the cursor, centres text and measures the mouse and the window. Rows and columns count
 * from 1, and positions and sizes come as row before column. The two ways of centring differ in
 * their middle: ydgb_zj and ydgb_zj_hl use half the foreground window's rows, while
 * centred_in_width shares out the columns console_size reports.
 */
#include <gongjv>
#include <iostream>

#include "console/cell_width.h"
#include "platform/console.h"

namespace gongjv {
namespace {

using platform::cell_height;
using platform::cell_width;

// Cut to the console's 16-bit coordinate; no range check, so 0 becomes -1 and stays so.
short console_coordinate(long long one_based) {
  // Subtracted as unsigned, since the smallest long long minus 1 would overflow as a signed value.
  return static_cast<short>(static_cast<unsigned long long>(one_based) - 1);
}

// Half the window's rows, used as a column: the window's height, not its width, centres.
long long centre_column() {
  return GetActiveWindowSize().first / 2;
}

long long half_length(const std::string& text) {
  return static_cast<long long>(cells_on_output(text) >> 1);
}

}  // namespace

bool ydgb(long long row, long long column) {
  return platform::move_cursor(console_coordinate(column), console_coordinate(row));
}

bool ydgb_zj(int row, std::string text) {
  return ydgb(row, ydgb_zj_hl(std::move(text)).first);
}

bool ydgb_zj(int row, int width) {
  return ydgb(row, centre_column() - width / 2);
}

void ydgb_zj_sc(int row, std::string text) {
  ydgb_zj(row, text);
  std::cout << text;
}

// With the centre at 20, four cells and five cells both give 18 to 22, so for an even width the
// last column is one past the text.
pair_result ydgb_zj_hl(std::string text) {
  const long long c = centre_column(), h = half_length(text);
  return {c - h, c + h};
}

// Ten cells in 80 columns give 36 to 45, and an odd spare column goes to the right. A text that
// does not fit, or a console size of 0, starts at column 1.
column_range centred_in_width(std::string_view text) {
  const long long width = static_cast<long long>(cells_on_output(text));
  const long long columns = console_size().second;
  const long long first = width < columns ? (columns - width) / 2 + 1 : 1;
  return {first, first + width - 1};
}

column_range write_centred_in_width(int row, std::string_view text) {
  const column_range range = centred_in_width(text);
  if (ydgb(row, range.first)) std::cout << text;
  return range;
}

bool has_mouse() {
  platform::point position;
  return platform::mouse_position(position);
}

pair_result wz(bool client_relative, bool in_cells) {
  platform::point mouse;
  platform::mouse_position(mouse);
  if (client_relative) platform::screen_to_client(mouse);
  if (in_cells) {
    int width = 0, height = 0;
    // Standard output may not be a console: an unread or empty cell counts as 8 x 16.
    if (!platform::console_font_cell(width, height) || width <= 0 || height <= 0) {
      width = cell_width;
      height = cell_height;
    }
    mouse.x /= width;
    mouse.y /= height;
  }
  return {mouse.y + 1LL, mouse.x + 1LL};
}

pair_result GetActiveWindowSize() {
  platform::rect client;
  if (!platform::foreground_client_rect(client)) return {0, 0};
  // Counted in the fixed cell, not the console's font: 400 pixels of height are 25 rows.
  const long long height = static_cast<long long>(client.bottom) - client.top;
  const long long width = static_cast<long long>(client.right) - client.left;
  return {height / cell_height, width / cell_width};
}

pair_result console_size() {
  int rows = 0, columns = 0;
  if (!platform::visible_cells(rows, columns)) return {0, 0};
  return {rows, columns};
}

}  // namespace gongjv

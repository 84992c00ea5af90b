/*
 * Drives the cursor, centring, window size and mouse functions against a recording platform, whose
 * answers a test sets before the call and whose list of calls it compares afterwards. Positions
 * are one-based, row first, in the functions under test, but zero-based, column first, in the
 * recorded move_cursor. Two ways of centring are covered: the ydgb_zj functions centre on half the
 * number of rows in the client area, and the centred_in_width pair on the visible columns. Tables
 * call reset() before each case, so answers must be set after it.
 */
#include <climits>
#include <gongjv>
#include <string>
#include <vector>

#include "fakes/recording_platform.h"

namespace gongjv {
namespace {

using calls_t = std::vector<std::string>;
using cursor_and_geometry = fake::recorded_test;

TEST_F(cursor_and_geometry, ydgb_moves_to_column_and_row_less_one_cut_to_16_bits) {
  struct move_case {
    long long row, column;
    const char* move;
  };
  // The cut keeps the low 16 bits, read as signed: row 65537 less one is 65536, which becomes 0,
  // and column 32769 less one is 32768, which becomes -32768. At the ends of the range, LLONG_MIN
  // less one wraps to -1 and LLONG_MAX less one is cut to -2.
  for (const auto& [row, column, move] : {
           move_case{1, 1, "move_cursor 0 0"},
           move_case{3, 10, "move_cursor 9 2"},
           move_case{0, 5, "move_cursor 4 -1"},  // not clamped to the first row
           move_case{-2, 0, "move_cursor -1 -3"},
           move_case{65537, 32769, "move_cursor -32768 0"},
           move_case{LLONG_MIN, LLONG_MAX, "move_cursor -2 -1"},
       }) {
    SCOPED_TRACE(move);
    reset();
    EXPECT_TRUE(ydgb(row, column));
    EXPECT_EQ(calls(), (calls_t{move}));
  }
}

TEST_F(cursor_and_geometry, ydgb_reports_a_refused_move) {
  // The platform's refusal has to come back as the return value.
  answers().cursor_succeeds = false;
  EXPECT_FALSE(ydgb(1, 1));
}

// A 400-pixel-high client area is 25 rows, so the centre column is 12.
TEST_F(cursor_and_geometry, centring_starts_text_half_its_length_left_of_the_centre_column) {
  struct centre_case {
    const char* name;
    bool (*centre)();
    const char* move;
  };
  // Halves are cut toward zero: 5 / 2 is 2, so the text starts in column 12 - 2 = 10, recorded as
  // 9, and -7 / 2 is -3, which puts the start right of the centre, at 15, recorded as 14. Thirty
  // characters start at 12 - 15 = -3, and the negative column is passed on unclamped. The default
  // output encoding counts bytes, so "文件" is placed like any text of six.
  for (const auto& [name, centre, move] : {
           centre_case{"text of 6", [] { return ydgb_zj(5, "abcdef"); }, "move_cursor 8 4"},
           centre_case{"text of 5", [] { return ydgb_zj(5, "abcde"); }, "move_cursor 9 4"},
           centre_case{"width 6", [] { return ydgb_zj(5, 6); }, "move_cursor 8 4"},
           centre_case{"width 7", [] { return ydgb_zj(5, 7); }, "move_cursor 8 4"},
           centre_case{"width -7", [] { return ydgb_zj(5, -7); }, "move_cursor 14 4"},
           centre_case{"two characters of 3 bytes", [] { return ydgb_zj(5, "文件"); },
                       "move_cursor 8 4"},
           centre_case{"longer than the window", [] { return ydgb_zj(1, std::string(30, 'x')); },
                       "move_cursor -4 0"},
       }) {
    SCOPED_TRACE(name);
    reset();
    EXPECT_TRUE(centre());
    EXPECT_EQ(calls(), (calls_t{"foreground_client_rect", move}));
  }
}

// Half the text's cells left of the centre: "文件" is four cells on a terminal, and in GBK
// (CEC4 BCFE) four bytes, four cells, on a console in code page 936.
TEST_F(cursor_and_geometry, centring_counts_the_cells_of_the_output_encoding) {
  struct encoding_case {
    platform::text_encoding encoding;
    const char* text;
    const char* move;
    pair_result range;
  };
  for (const auto& [encoding, text, move, range] : {
           encoding_case{platform::text_encoding::utf8, "文件", "move_cursor 9 4", {10, 14}},
           encoding_case{platform::text_encoding::utf8, "文件ab", "move_cursor 8 4", {9, 15}},
           encoding_case{platform::text_encoding::utf8, "abcdef", "move_cursor 8 4", {9, 15}},
           encoding_case{platform::text_encoding::one_cell_per_byte,
                         "\xCE\xC4\xBC\xFE",
                         "move_cursor 9 4",
                         {10, 14}},
       }) {
    SCOPED_TRACE(text);
    reset();
    answers().output_encoding = encoding;
    ydgb_zj_sc(5, text);
    // Call 0 is the client area's query and call 1 the move; the write comes after them.
    EXPECT_EQ(calls().at(1), move);
    // The range must come from the same cell count as the move: four cells give 12 - 2 = 10 to 12
    // + 2 = 14.
    EXPECT_EQ(ydgb_zj_hl(text), range);
  }
}

TEST_F(cursor_and_geometry, centring_uses_the_height_not_the_width) {
  // Half of 10 rows is 5, and 5 - 4 / 2 = 3 is recorded as 2. Centring on the 100 columns would
  // give 50 - 2 = 48, recorded as 47.
  answers().client = {0, 0, 800, 160};  // 10 rows of 100 columns
  ydgb_zj(2, 4);
  EXPECT_EQ(calls().back(), "move_cursor 2 1");
}

TEST_F(cursor_and_geometry, centring_without_a_client_area_uses_column_0) {
  // With no size to halve the centre is 0, so six characters start at 0 - 3 = -3, recorded as -4.
  // The move is still made.
  answers().client_rect_readable = false;
  ydgb_zj(5, "abcdef");
  EXPECT_EQ(calls().back(), "move_cursor -4 4");
  EXPECT_EQ(ydgb_zj_hl("abcdef"), (pair_result{-3, 3}));
}

TEST_F(cursor_and_geometry, ydgb_zj_sc_writes_the_centred_text_without_flushing) {
  ydgb_zj_sc(5, "abcdef");
  // The whole list is compared, so one more recorded call would fail the test.
  EXPECT_EQ(calls(), (calls_t{"foreground_client_rect", "move_cursor 8 4", "write abcdef"}));
}

TEST_F(cursor_and_geometry, ydgb_zj_hl_gives_first_column_and_last_hover_column) {
  // The range is the centre less and plus half the length. For an even length it therefore reaches
  // one column past the text: "abcdef" fills columns 9 to 14 and the range ends at 15. For an odd
  // length it ends on the last character.
  EXPECT_EQ(ydgb_zj_hl("abcdef"), (pair_result{9, 15}));
  EXPECT_EQ(ydgb_zj_hl("abcde"), (pair_result{10, 14}));
  EXPECT_EQ(ydgb_zj_hl(""), (pair_result{12, 12}));
  EXPECT_EQ(ydgb_zj_hl(std::string(30, 'x')), (pair_result{-3, 27}));
  // Each of the four calls asks for the client area again, the empty text's included, so a resized
  // window is noticed.
  EXPECT_EQ(calls(), calls_t(4, "foreground_client_rect"));
}

// The console's text area is 50 columns wide: "abcdef" leaves 22 free on either side.
TEST_F(cursor_and_geometry, write_centred_in_width_leaves_as_much_room_on_either_side) {
  struct width_case {
    const char* name;
    std::string text;
    int columns;
    column_range range;
  };
  // The first column is half the free columns, rounded down, plus one: (50 - 5) / 2 + 1 = 23,
  // which leaves 22 free on the left and 23 on the right. Text wider than the area starts in
  // column 1 and is written whole, its range running past the edge. An empty text gets a last
  // column one below its first, 26 and 25, which marks an empty range.
  for (const auto& [name, text, columns, range] : {
           width_case{"even room", "abcdef", 50, {23, 28}},
           width_case{"odd room: one more on the right", "abcde", 50, {23, 27}},
           width_case{"odd width, even room", "abcde", 51, {24, 28}},
           width_case{"one column free", std::string(49, 'x'), 50, {1, 49}},
           width_case{"as wide as the area", std::string(50, 'x'), 50, {1, 50}},
           width_case{"wider than the area", std::string(60, 'x'), 50, {1, 60}},
           width_case{"no width", "", 50, {26, 25}},
           width_case{"an area of one column", "a", 1, {1, 1}},
       }) {
    SCOPED_TRACE(name);
    reset();
    answers().visible_columns = columns;
    // The range computed without drawing has to equal the one returned by the write.
    const auto centred = centred_in_width(text);
    EXPECT_EQ(centred.first, range.first);
    EXPECT_EQ(centred.last, range.last);
    const auto written = write_centred_in_width(5, text);
    EXPECT_EQ(written.first, range.first);
    EXPECT_EQ(written.last, range.last);
    // Nothing drawn leaves the row empty.
    const std::string drawn =
        text.empty() ? "" : std::string(static_cast<std::size_t>(range.first - 1), '.') + text;
    // The fake console shows cells skipped before the text as dots, so a start in column 23 reads
    // as 22 dots and then the text.
    EXPECT_EQ(console().row_text(5), drawn);
  }
}

// "文件" takes four cells of a UTF-8 terminal, though it is six bytes.
TEST_F(cursor_and_geometry, write_centred_in_width_counts_cells_not_bytes) {
  // Four cells leave 46 of the 50 columns free, so the text starts at 23 + 1 = 24. Six bytes would
  // start it at 23.
  answers().output_encoding = platform::text_encoding::utf8;
  const auto written = write_centred_in_width(1, "文件");
  EXPECT_EQ(written.first, 24);
  EXPECT_EQ(written.last, 27);
}

TEST_F(cursor_and_geometry, write_centred_in_width_without_an_area_or_a_move) {
  // An unreadable area falls back to column 1, and the text is still written.
  answers().cells_readable = false;
  EXPECT_EQ(write_centred_in_width(2, "abc").first, 1);
  EXPECT_EQ(calls(), (calls_t{"visible_cells", "move_cursor 0 1", "write abc"}));

  // The reset makes the area readable again, so the start is (50 - 3) / 2 + 1 = 24. After the
  // refused move nothing is written, yet the range is still returned.
  reset();
  answers().cursor_succeeds = false;
  EXPECT_EQ(write_centred_in_width(2, "abc").first, 24);
  EXPECT_EQ(calls(), (calls_t{"visible_cells", "move_cursor 23 1"}));
}

TEST_F(cursor_and_geometry, GetActiveWindowSize_counts_16_by_8_pixel_cells) {
  struct size_case {
    platform::rect client;
    pair_result size;
  };
  // Rows come first: the height over 16, then the width over 8. Partial cells are dropped, so 407
  // by 415 pixels is still 25 rows of 50 columns. The third case has an offset origin, so the
  // edges have to be subtracted.
  for (const auto& [client, size] : {
           size_case{{0, 0, 400, 400}, {25, 50}},
           size_case{{0, 0, 407, 415}, {25, 50}},
           size_case{{10, 20, 410, 420}, {25, 50}},
           size_case{{0, 0, 7, 15}, {0, 0}},
           size_case{{0, 0, 0, 0}, {0, 0}},
       }) {
    reset();
    answers().client = client;
    EXPECT_EQ(GetActiveWindowSize(), size);
    EXPECT_EQ(calls(), (calls_t{"foreground_client_rect"}));
  }
}

TEST_F(cursor_and_geometry, GetActiveWindowSize_without_a_client_area_is_0_by_0) {
  answers().client_rect_readable = false;
  EXPECT_EQ(GetActiveWindowSize(), (pair_result{0, 0}));
}

TEST_F(cursor_and_geometry, wz_gives_row_then_column_one_based) {
  struct mouse_case {
    const char* name;
    platform::point screen;
    int font_width, font_height;
    bool client_relative, in_cells;
    pair_result position;
  };
  // The client area starts at screen pixel (100, 50).
  for (const auto& [name, screen, font_width, font_height, client_relative, in_cells, position] : {
           // Relative to the client area the mouse is at (17, 33), so in cells the row is 33 / 16
           // + 1 = 3 and the column 17 / 8 + 1 = 3. Nine pixels left of the area, -9 / 8 is cut to
           // -1 and gives column 0. A font with a bad width loses its height too: keeping 20 would
           // give row 33 / 20 + 1 = 2, not 3.
           mouse_case{"screen pixels", {117, 83}, 8, 16, false, false, {84, 118}},
           mouse_case{"client pixels", {117, 83}, 8, 16, true, false, {34, 18}},
           mouse_case{"client cells", {117, 83}, 8, 16, true, true, {3, 3}},
           mouse_case{"screen cells", {117, 83}, 8, 16, false, true, {6, 15}},
           mouse_case{"10 x 20 font", {117, 83}, 10, 20, true, true, {2, 2}},
           mouse_case{"left of the client area", {91, 50}, 8, 16, true, true, {1, 0}},
           mouse_case{"zero font counts as 8 x 16", {117, 83}, 0, 0, true, true, {3, 3}},
           mouse_case{"zero font width", {117, 83}, 0, 20, true, true, {3, 3}},
           mouse_case{"negative font", {117, 83}, -1, -1, true, true, {3, 3}},
       }) {
    SCOPED_TRACE(name);
    reset();
    answers().client_origin = {100, 50};
    answers().mouse = screen;
    answers().font_width = font_width;
    answers().font_height = font_height;
    EXPECT_EQ(wz(client_relative, in_cells), position);
  }
}

TEST_F(cursor_and_geometry, wz_with_an_unreadable_font_counts_8_by_16) {
  answers().font_readable = false;
  answers().mouse = {17, 33};
  EXPECT_EQ(wz(true, true), (pair_result{3, 3}));
  // The screen position is converted to the client area before the font is asked for.
  EXPECT_EQ(calls(), (calls_t{"mouse_position", "screen_to_client", "console_font_cell"}));
}

TEST_F(cursor_and_geometry, wz_asks_only_for_what_its_flags_need) {
  // With both flags off neither the client area's origin nor the font is needed, so a failure to
  // read them cannot matter.
  wz(false, false);
  EXPECT_EQ(calls(), (calls_t{"mouse_position"}));
}

TEST_F(cursor_and_geometry, wz_widens_before_adding_one) {
  // INT_MAX plus one does not fit in an int, so the one-based step has to be taken in long long.
  answers().mouse = {INT_MAX, INT_MAX};
  EXPECT_EQ(wz(false, false), (pair_result{2147483648LL, 2147483648LL}));
}

}  // namespace
}  // namespace gongjv

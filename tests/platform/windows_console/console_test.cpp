// The Windows back end against Wine's console and window system: what the console reports back
// after the helpers ran, not what they asked of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <gongjv>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gongjv {
namespace {

// Holds keys in the thread's key state, which GetKeyState reads, and lets them go again.
class held_keys {
 public:
  // Copies the whole 256-key table before changing anything, so keys that are not listed keep
  // their state while the listed ones are held. Each key indexes the table directly and must lie
  // in 0 to 255; a key listed twice takes its last value.
  explicit held_keys(std::initializer_list<std::pair<int, BYTE>> keys) {
    GetKeyboardState(saved_);
    BYTE state[256];
    GetKeyboardState(state);
    for (const auto& [key, value] : keys) state[key] = value;
    SetKeyboardState(state);
  }
  // Puts back the whole saved table, so objects nested in one thread must end in reverse order, as
  // scopes do.
  ~held_keys() { SetKeyboardState(saved_); }
  held_keys(const held_keys&) = delete;
  held_keys& operator=(const held_keys&) = delete;

 private:
  BYTE saved_[256] = {};
};

// Separate bits of one key's byte: 0x81 is a key both held and toggled, 0x01 one that is toggled
// but up.
constexpr BYTE down = 0x80, toggled = 0x01;

// std::cout with a buffer of its own, as after std::ios::sync_with_stdio(false): text reaches
// the console only when the stream is flushed or the buffer is full.
class buffered_standard_output : public std::streambuf {
 public:
  // Replaces the buffer of std::cout and keeps the old one for the destructor; the put area is all
  // 256 bytes of buffer_.
  buffered_standard_output() : saved_(std::cout.rdbuf(this)) { setp(buffer_, buffer_ + 256); }
  // Pending text goes out before std::cout gets its old buffer back, so ending the object also
  // works as a flush.
  ~buffered_standard_output() override {
    sync();
    std::cout.rdbuf(saved_);
  }

 protected:
  // Writes the bytes between pbase and pptr and empties the area whether or not the write
  // succeeded, so failed text is not sent again. The handle is asked for on each call and follows
  // a change of standard output.
  int sync() override {
    DWORD written = 0;
    const auto length = static_cast<DWORD>(pptr() - pbase());
    const bool ok = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), pbase(), length, &written, nullptr);
    setp(buffer_, buffer_ + 256);
    return ok ? 0 : -1;
  }
  // Runs when the 256 bytes are full: they are written out and c becomes the first byte of the
  // emptied area. With eof for c it only flushes, and not_eof keeps that from looking like a
  // failure.
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (c != traits_type::eof()) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  char buffer_[256];
  std::streambuf* saved_;
};

// A window of our own in front, its client area 300 x 200 pixels at screen (200, 100), so 12
// rows of 37 columns with the centre column 6; the mouse at client pixel (40, 48).
class windows_console : public ::testing::Test {
 protected:
  // A skip or a failed assertion here keeps the test body from running, but TearDown still runs,
  // with front_ null if no window was made yet.
  void SetUp() override {
    if (!GetConsoleScreenBufferInfo(output_, &screen_)) {
      GTEST_SKIP() << "standard output is not a console";
    }
    // A popup without a border has no frame, so the 300 x 200 asked for is all client area: 300 /
    // 8 gives 37 columns and 200 / 16 gives 12 rows.
    front_ = CreateWindowExA(0, "STATIC", "gongjv", WS_POPUP | WS_VISIBLE, 200, 100, 300, 200,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(front_, nullptr) << "no window could be made: " << GetLastError();
    SetForegroundWindow(front_);
    ASSERT_EQ(GetForegroundWindow(), front_);
    // Screen (240, 148) less the window's corner (200, 100) is client pixel (40, 48), the numbers
    // mouse_cell divides; the two must change together.
    ASSERT_TRUE(SetCursorPos(240, 148));
  }
  void TearDown() override {
    // Null when SetUp stopped early or when a test destroyed the window itself.
    if (front_) DestroyWindow(front_);
    // The button helpers leave attribute 15 and a hidden cursor, which would otherwise carry over
    // into the next test.
    de(7);
    const CONSOLE_CURSOR_INFO visible{25, TRUE};
    SetConsoleCursorInfo(output_, &visible);
  }

  // Asks the console afresh on each call, since the colour and cursor move with what is written;
  // if the call fails, the last answer is returned.
  CONSOLE_SCREEN_BUFFER_INFO screen() {
    GetConsoleScreenBufferInfo(output_, &screen_);
    return screen_;
  }
  std::pair<int, int> cursor_cell() {  // 1-based (row, column)
    const COORD at = screen().dwCursorPosition;
    return {at.Y + 1, at.X + 1};
  }
  std::string text_at(int row, int column, int length) {
    std::string text(length, '\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterA(output_, text.data(), length, cell(row, column), &read);
    // Cut to what was really read, so a failed or short read fails the comparison and no padding
    // is compared.
    text.resize(read);
    return text;
  }
  // Reads UTF-16, so the result does not pass through the console's code page as text_at's does;
  // Chinese text is checked this way.
  std::wstring wide_text_at(int row, int column, int length) {
    std::wstring text(length, L'\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(output_, text.data(), length, cell(row, column), &read);
    text.resize(read);
    return text;
  }
  std::vector<WORD> attributes_at(int row, int column, int length) {
    std::vector<WORD> attributes(length);
    DWORD read = 0;
    ReadConsoleOutputAttribute(output_, attributes.data(), length, cell(row, column), &read);
    attributes.resize(read);
    return attributes;
  }
  // The cell under the mouse by the console's font; 8 x 16 when it reports none, as Wine's does.
  std::pair<long long, long long> mouse_cell() {
    CONSOLE_FONT_INFO font{};
    GetCurrentConsoleFont(output_, FALSE, &font);
    const int width = font.dwFontSize.X > 0 ? font.dwFontSize.X : 8;
    const int height = font.dwFontSize.Y > 0 ? font.dwFontSize.Y : 16;
    // With 8 x 16 cells this is row 48 / 16 + 1 = 4 and column 40 / 8 + 1 = 6.
    return {48 / height + 1, 40 / width + 1};
  }

  HANDLE output_ = GetStdHandle(STD_OUTPUT_HANDLE);
  HWND front_ = nullptr;

 private:
  // The tests count rows and columns from 1 and the console from 0, x first: row 3, column 10
  // becomes {9, 2}.
  static COORD cell(int row, int column) {
    return {static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
  }
  CONSOLE_SCREEN_BUFFER_INFO screen_{};
};

TEST_F(windows_console, de_and_the_palettes_colour_the_text_written_after_them) {
  struct colour_case {
    const char* name;
    void (*apply)();
    WORD attribute;
  };
  for (const auto& [name, apply, attribute] : {
           colour_case{"de(12)", [] { de(12); }, 12},
           colour_case{"de cuts to 16 bits", [] { de(0x1001E); }, 0x1E},
           colour_case{"djde2(9)", [] { djde2(9); }, 12},
           colour_case{"djde2(0)", [] { djde2(0); }, 7},
           colour_case{"pzde2(5)", [] { pzde2(5); }, 4},
       }) {
    SCOPED_TRACE(name);
    // Each case writes over the same two cells, so a colour that did not take effect shows as the
    // one of the case before.
    ydgb(3, 10);
    apply();
    // Text takes the colour in force when it reaches the console, so it is flushed before the
    // cells are read.
    std::cout << "ab" << std::flush;
    EXPECT_EQ(screen().wAttributes, attribute);
    EXPECT_EQ(text_at(3, 10, 2), "ab");
    EXPECT_EQ(attributes_at(3, 10, 2), (std::vector<WORD>{attribute, attribute}));
  }
}

// Whatever the console's code page, the text shows as the characters the program holds, also
// when a character reaches the stream a byte at a time.
TEST_F(windows_console, text_shows_as_held_in_its_code_page) {
  struct held_case {
    const char* name;
    unsigned code_page;
    std::string bytes;  // 生成
    bool byte_by_byte;
  };
  for (const auto& [name, code_page, bytes, byte_by_byte] : {
           held_case{"GBK", 936, "\xC9\xFA\xB3\xC9", false},
           held_case{"GBK a byte at a time", 936, "\xC9\xFA\xB3\xC9", true},
           held_case{"UTF-8 a byte at a time", 65001, "\xE7\x94\x9F\xE6\x88\x90", true},
       }) {
    SCOPED_TRACE(name);
    set_text_code_page(code_page);
    ydgb(3, 1);
    if (byte_by_byte) {
      // Flushing after each byte splits every character over several writes: two for GBK, three
      // for UTF-8. The first bytes of a character must wait for the rest to be shown right.
      for (char byte : bytes) std::cout << byte << std::flush;
    } else {
      std::cout << bytes << std::flush;
    }
    EXPECT_EQ(wide_text_at(3, 1, 2), L"\u751F\u6210");
  }
  // The setting outlives the fixture and TearDown does not reset it; the other tests count on
  // UTF-8.
  set_text_code_page(65001);
}

TEST_F(windows_console, the_library_s_own_text_stays_utf8_beside_a_program_s_gbk) {
  set_text_code_page(936);
  ydgb(3, 1);
  jami::test();
  set_text_code_page(65001);
  // Row 3 holds the self-test's heading, so its first result is on row 4; the 13 characters stop
  // just before the verdict.
  EXPECT_EQ(wide_text_at(4, 1, 13), L"\u6D4B\u8BD51 - \u57FA\u672C\u5B57\u7B26\u4E32: ");
}

TEST_F(windows_console, ydgb_places_the_cursor_and_the_console_refuses_row_0) {
  EXPECT_TRUE(ydgb(3, 10));
  EXPECT_EQ(cursor_cell(), (std::pair{3, 10}));
  EXPECT_TRUE(ydgb(1, 1));
  EXPECT_EQ(cursor_cell(), (std::pair{1, 1}));
  EXPECT_FALSE(ydgb(0, 5));
  // The refused call must leave the cursor where the last good one put it.
  EXPECT_EQ(cursor_cell(), (std::pair{1, 1}));
}

TEST_F(windows_console, geometry_comes_from_the_foreground_window) {
  EXPECT_EQ(GetActiveWindowSize(), (pair_result{12, 37}));
  // Four cells around centre column 6 reach two to each side: 6 - 2 = 4 and 6 + 2 = 8.
  EXPECT_EQ(ydgb_zj_hl("abcd"), (pair_result{4, 8}));
  // Clearing front_ keeps TearDown from destroying the window a second time.
  DestroyWindow(std::exchange(front_, nullptr));
  // The zero size is expected only with no window in front; had another come forward, its size
  // would be reported.
  ASSERT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetActiveWindowSize(), (pair_result{0, 0}));
}

// A text is measured in the code page it is held in, whatever the console's: "设置" in UTF-8 is
// six bytes and four cells, in GBK four bytes and four cells, and six bytes held as GBK are six
// cells. The label sits flush in its brackets.
TEST_F(windows_console, cells_are_counted_in_the_code_page_the_text_is_held_in) {
  const UINT saved = GetConsoleOutputCP();
  // Two rows below the mouse, so the button is drawn unlit.
  const int row = static_cast<int>(mouse_cell().first) + 2;
  for (UINT console : {65001u, 936u, 437u}) {
    SCOPED_TRACE(console);
    ASSERT_TRUE(SetConsoleOutputCP(console));
    EXPECT_EQ(ydgb_zj_hl("设置"), (pair_result{4, 8}));
    pddj_kh(row, 3, 12, "设置", "", "");
    // The opening bracket is in column 3 and the label's four cells are 4 to 7, so the closing one
    // belongs in 8. Counting the six UTF-8 bytes as cells would move it to 10.
    EXPECT_EQ(wide_text_at(row, 8, 1), L"]");
    set_text_code_page(936);
    EXPECT_EQ(ydgb_zj_hl("\xC9\xE8\xD6\xC3"), (pair_result{4, 8}));
    // The same literal, now taken as GBK, counts six cells, three to each side of column 6: 3 and
    // 9.
    EXPECT_EQ(ydgb_zj_hl("设置"), (pair_result{3, 9}));
    // The next pass begins with UTF-8 text again.
    set_text_code_page(65001);
  }
  SetConsoleOutputCP(saved);
}

TEST_F(windows_console, centring_places_text_around_the_centre_column) {
  ydgb_zj_sc(4, "abcd");
  std::cout.flush();
  // Half of four cells left of centre column 6 is column 4.
  EXPECT_EQ(text_at(4, 4, 4), "abcd");
  // Here the second argument is a width, not a column: 6 - 6 / 2 = 3.
  EXPECT_TRUE(ydgb_zj(5, 6));
  EXPECT_EQ(cursor_cell(), (std::pair{5, 3}));
}

TEST_F(windows_console, wz_reads_the_mouse_in_screen_or_client_pixels_and_in_cells) {
  // Results are row first and count from 1: y 148 gives 149 and x 240 gives 241. Client pixels
  // (40, 48) likewise give 49 and 41.
  EXPECT_EQ(wz(false, false), (pair_result{149, 241}));
  EXPECT_EQ(wz(true, false), (pair_result{49, 41}));
  EXPECT_EQ(wz(true, true), mouse_cell());
}

TEST_F(windows_console, pdbj_away_from_the_mouse_draws_plain_and_leaves_white_and_no_cursor) {
  const int row = static_cast<int>(mouse_cell().first) + 2;
  // With the button held, a false result can only come from the mouse being elsewhere.
  const held_keys left_button{{VK_LBUTTON, down}};
  EXPECT_FALSE(pdbj(row, 5, 1, 40, 12, "button"));

  EXPECT_EQ(text_at(row, 5, 6), "button");
  EXPECT_EQ(attributes_at(row, 5, 6), std::vector<WORD>(6, 12));
  EXPECT_EQ(screen().wAttributes, 15);
  // Six letters from column 5 end in column 10, and the cursor rests just after them.
  EXPECT_EQ(cursor_cell(), (std::pair{row, 11}));
  CONSOLE_CURSOR_INFO cursor;
  ASSERT_TRUE(GetConsoleCursorInfo(output_, &cursor));
  EXPECT_FALSE(cursor.bVisible);
  EXPECT_EQ(cursor.dwSize, 8u);
}

TEST_F(windows_console, pdbj_lights_the_button_under_the_mouse_and_reports_the_left_button) {
  const auto [row, column] = mouse_cell();
  const int r = static_cast<int>(row), c = static_cast<int>(column);
  // The mouse range is the single column c, yet all three letters light up: the range decides the
  // hit, the text decides what is coloured.
  EXPECT_FALSE(pdbj(r, c, c, c, 12, "lit"));
  // 192 is 12 * 16, the button's colour moved to the background with black letters on it.
  EXPECT_EQ(attributes_at(r, c, 3), std::vector<WORD>(3, 192));
  {
    const held_keys left_button{{VK_LBUTTON, down}};
    EXPECT_TRUE(pdbj(r, c, c, c, 12, "lit"));
    // A button that stays down is reported on every poll, unlike a click that is already over.
    EXPECT_TRUE(pdbj(r, c, c, c, 12, "lit"));
  }
  EXPECT_FALSE(pdbj(r, c, c, c, 12, "lit"));
  EXPECT_EQ(screen().wAttributes, 15);
}

// A left click that comes and goes between two polls, as a short click between two frames does.
void click_between_polls() {
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // An assertion in a helper returns only from the helper; the calling test goes on with its
  // failure recorded.
  ASSERT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
}

TEST_F(windows_console, a_click_between_two_polls_counts_once) {
  axj(VK_LBUTTON);  // forgets any press before
  // Without this, a press left over from earlier could pass for the click sent next.
  ASSERT_FALSE(axj(VK_LBUTTON));
  click_between_polls();
  EXPECT_TRUE(axj(VK_LBUTTON));
  EXPECT_FALSE(axj(VK_LBUTTON));

  const auto [row, column] = mouse_cell();
  const int r = static_cast<int>(row), c = static_cast<int>(column);
  // The reads above used up the first click, so pdbj needs one of its own.
  click_between_polls();
  EXPECT_TRUE(pdbj(r, c, c, c, 12, "lit"));
  EXPECT_FALSE(pdbj(r, c, c, c, 12, "lit"));
}

TEST_F(windows_console, bracket_frames_land_around_the_label_in_the_attribute_before_the_call) {
  const int row = static_cast<int>(mouse_cell().first) + 2;
  for (bool buffered : {false, true}) {
    SCOPED_TRACE(buffered ? "buffered std::cout" : "std::cout as it comes");
    // Optional, so that one pass goes without it and the other can end it before the screen is
    // read.
    std::optional<buffered_standard_output> buffer;
    if (buffered) buffer.emplace();
    de(7);
    pddj_kh(row, 3, 12, "LL", "bbbb", "aa");
    // Writes out what is still held back; read earlier, the buffered pass could miss the end of
    // the line.
    buffer.reset();
    EXPECT_EQ(text_at(row, 3, 10), "bbbb[LL]aa");
    // From column 3: four b and the bracket in 7, LL in 12, then the bracket and aa in 7. If text
    // were still buffered when the colour changes, it would come out in the wrong one.
    EXPECT_EQ(attributes_at(row, 3, 10), (std::vector<WORD>{7, 7, 7, 7, 7, 12, 12, 7, 7, 7}));
  }
}

TEST_F(windows_console, a_centred_button_under_the_mouse_is_lit) {
  // The columns below are fixed numbers that hold only for 8 x 16 cells.
  ASSERT_EQ(mouse_cell(), (std::pair<long long, long long>{4, 6})) << "a font of another size";
  pddj_zj(4, 12, "ab");  // columns 5 and 6, mouse range 5 to 7
  EXPECT_EQ(text_at(4, 5, 2), "ab");
  EXPECT_EQ(attributes_at(4, 5, 2), std::vector<WORD>(2, 192));
}

TEST_F(windows_console, ycbj_clears_quick_edit_of_standard_input_and_nothing_else) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (!GetConsoleMode(input, &saved)) GTEST_SKIP() << "standard input is not a console";
  // The extended flag must go with the Quick Edit bit for the console to heed that bit.
  ASSERT_TRUE(SetConsoleMode(input, saved | ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS));
  DWORD with_quick_edit = 0, after = 0;
  // The mode is read back so that the comparison starts from what the console accepted, not from
  // what was asked.
  GetConsoleMode(input, &with_quick_edit);
  ASSERT_TRUE(with_quick_edit & ENABLE_QUICK_EDIT_MODE);

  ycbj();
  GetConsoleMode(input, &after);
  // Comparing the whole mode also catches a change to any other bit.
  EXPECT_EQ(after, with_quick_edit & ~ENABLE_QUICK_EDIT_MODE);
  SetConsoleMode(input, saved);
}

TEST_F(windows_console, axj_and_ax_read_the_key_state) {
  {
    // B is toggled but not down, so a helper that tested the whole byte for non-zero would wrongly
    // report it.
    const held_keys keys{{'A', down}, {'B', toggled}, {'C', down | toggled}};
    for (const auto& [key, is_down] : {std::pair{'A', true}, {'B', false}, {'C', true}}) {
      EXPECT_EQ(axj(key), is_down) << key;
      EXPECT_EQ(ax(key), is_down) << key;
    }
  }
  // The held keys went with the scope above, so A is up again.
  EXPECT_FALSE(axj('A'));
}

TEST_F(windows_console, ggb_clears_the_console_window_frame_bits_only) {
  const HWND console = GetConsoleWindow();
  if (!console) GTEST_SKIP() << "the console has no window";
  const LONG before = GetWindowLongA(console, GWL_STYLE);
  ggb();
  EXPECT_EQ(GetWindowLongA(console, GWL_STYLE),
            before & ~(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  SetWindowLongA(console, GWL_STYLE, before);
}

TEST_F(windows_console, end_console_use_puts_back_the_colours_cursor_and_input_mode_found) {
  end_console_use();  // what earlier tests changed counts as found no more
  // Set after the state was forgotten, so this colour is what the next helper call finds and must
  // be given back.
  SetConsoleTextAttribute(output_, 0x1E);
  DWORD found_mode = 0;
  ASSERT_TRUE(GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &found_mode));
  SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), found_mode | ENABLE_QUICK_EDIT_MODE);
  pddj_zj(2, 12, "button");  // hides the cursor, Quick Edit off, attribute 15
  // Shows that the button did change the colour; otherwise the checks below would pass with
  // nothing restored.
  ASSERT_EQ(screen().wAttributes, 15);

  end_console_use();
  EXPECT_EQ(screen().wAttributes, 0x1E);
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(output_, &cursor);
  EXPECT_TRUE(cursor.bVisible);
  DWORD mode = 0;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
  EXPECT_EQ(mode, found_mode | ENABLE_QUICK_EDIT_MODE);
}

TEST_F(windows_console, full_screen_draws_on_a_buffer_of_its_own_and_shows_the_found_one_again) {
  ydgb(1, 1);
  de(0x1E);
  std::cout << "found" << std::flush;
  const WORD found_attribute = screen().wAttributes;
  {
    const full_screen guard;
    // While the guard lives, standard output is the new buffer and output_ still names the found
    // one, so the drawn text is read through this handle and not with text_at.
    const HANDLE own = GetStdHandle(STD_OUTPUT_HANDLE);
    ydgb(1, 1);
    de(0x4F);
    ycgb();
    std::cout << "drawn" << std::flush;
    std::string drawn(5, '\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterA(own, drawn.data(), 5, COORD{0, 0}, &read);
    EXPECT_EQ(drawn, "drawn");
  }
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), output_);
  EXPECT_EQ(text_at(1, 1, 5), "found");
  // "drawn" went to the same five cells in 0x4F; had it reached the found buffer, both text and
  // colour would differ here.
  EXPECT_EQ(attributes_at(1, 1, 5), std::vector<WORD>(5, 0x1E));
  EXPECT_EQ(screen().wAttributes, found_attribute);
  std::cout << "!" << std::flush;  // standard output writes to the found buffer again
  // The found buffer kept its own cursor, just after the five letters of "found".
  EXPECT_EQ(text_at(1, 6, 1), "!");
}

bool topmost(HWND window) {
  return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Uses no console, so it stands outside the fixture and runs even where the console tests are
// skipped.
TEST(window_on_top, SetWindowTopMost_raises_and_releases_a_live_window_and_refuses_a_dead_one) {
  const HWND window = CreateWindowExA(0, "STATIC", "gongjv", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                      nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr) << "no window could be made: " << GetLastError();

  EXPECT_TRUE(SetWindowTopMost(window, true, true));
  EXPECT_TRUE(topmost(window));
  EXPECT_TRUE(SetWindowTopMost(window, false, false));
  EXPECT_FALSE(topmost(window));
  EXPECT_TRUE(SetWindowTopMost(window, true, false));
  EXPECT_TRUE(topmost(window));

  // The handle keeps its value but no longer names a window, which makes it the dead one of the
  // next check.
  ASSERT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(SetWindowTopMost(window, true, true));
  EXPECT_FALSE(SetWindowTopMost(nullptr, false, false));
}

}  // namespace
}  // namespace gongjv

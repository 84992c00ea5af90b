// A platform that records every console and folder primitive call, and every byte written to
// std::cout, in one log, and answers from a script. Tests of the console helpers run on any machine
// against it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/folders.h"

namespace gongjv::fake {

// A handle value that stands for a window in the log ("window 3").
window_handle handle(long value);

// What the platform answers. The defaults describe a 400 x 400 pixel console window with an
// 8 x 16 font, the mouse in its top-left corner and no key down.
struct script {
  bool attribute_succeeds = true;
  bool cursor_succeeds = true;
  bool input_mode_readable = true;
  unsigned long input_mode = platform::fresh_input_mode;  // Quick Edit (0x40) on
  window_handle console_window = handle(1);
  std::vector<window_handle> live_windows = {handle(1)};
  long window_style = 0x14CF0000;
  bool window_position_succeeds = true;
  bool client_rect_readable = true;
  platform::rect client = {0, 0, 400, 400};
  bool cells_readable = true;
  int visible_rows = 25, visible_columns = 50;  // the client area's 8 x 16 cells
  platform::point mouse = {0, 0};               // screen pixels
  platform::point client_origin = {0, 0};       // screen position of the client area
  bool font_readable = true;
  int font_width = 8;
  int font_height = 16;
  std::map<int, short> key_states;  // virtual key -> GetKeyState result
  bool output_terminal = false;
  bool error_terminal = false;
  bool in_foreground = true;
  bool needs_redraw = false;  // answered once
  std::chrono::nanoseconds time_stopped{};
  // A console in code page 936, as the helpers were first written for.
  platform::text_encoding output_encoding = platform::text_encoding::one_cell_per_byte;
  std::optional<unsigned long long> free_inodes;  // none: the file system does not say
  // make_folder answers by path, each given once; after that, and for every other path, the
  // folder is made.
  std::map<std::string, platform::folder_attempt> folders;
  // The folders that folder_exists finds; no others are there.
  std::set<std::string> existing_folders;
};

// What the console shows and holds after the calls so far: the outcome a test checks, whatever
// order the calls came in. Text written to std::cout lands at the cursor in the attribute then
// in force, as it does on the console (whose back ends flush std::cout before every change).
// A byte takes a cell of its own, unless the script's output encoding is UTF-8: then a character
// does, and the ideographs of U+4000 to U+9FFF take two, the second left empty. (Enough for the
// tests' texts, and counted apart from the library's own widths.)
struct console_state {
  unsigned short attribute = 7;  // a fresh console's grey on black
  int x = 0, y = 0;              // the cursor, 0-based
  bool cursor_visible = true;
  unsigned cursor_size = 25;
  struct cell {
    std::string text;  // the bytes drawn there
    unsigned short attribute = 0;
  };
  std::map<std::pair<int, int>, cell> cells;  // by (row, column), 0-based
  std::string unfinished;                     // the first bytes of a UTF-8 character written so far

  // The text drawn on row (1-based) from column 1 to the last one drawn; '.' where nothing was.
  std::string row_text(int row) const;
  // The attribute of the byte drawn at row and column (1-based); 0 where nothing was drawn.
  unsigned short attribute_at(int row, int column) const;
};

// The log, the script and the console of the current test.
struct recording {
  std::vector<std::string> calls;
  script answers;
  console_state console;
};
recording& current();

// Base of every test that uses the fake: a fresh log and script, and std::cout recorded as
// "write <bytes>" and "flush" entries in the same log.
class recorded_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh log and script, for the next row of a table of cases.
  void reset() { current() = recording{}; }
  std::vector<std::string>& calls() { return current().calls; }
  script& answers() { return current().answers; }
  const console_state& console() { return current().console; }

 private:
  std::streambuf* saved_ = nullptr;
};

}  // namespace gongjv::fake

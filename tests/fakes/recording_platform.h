// A platform that records every console and folder primitive call, and every byte written to
// std::cout, in one log, and answers from a script. Tests of the console helpers run on any machine
// against it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <streambuf>
#include <string>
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
  platform::point mouse = {0, 0};          // screen pixels
  platform::point client_origin = {0, 0};  // screen position of the client area
  bool font_readable = true;
  int font_width = 8;
  int font_height = 16;
  std::map<int, short> key_states;  // virtual key -> GetKeyState result
  bool output_terminal = false;
  std::optional<unsigned long long> free_inodes;  // none: the file system does not say
  // make_folder answers by path, each given once; after that, and for every other path, the
  // folder is made.
  std::map<std::string, platform::folder_attempt> folders;
  // The folders that folder_exists finds; no others are there.
  std::set<std::string> existing_folders;
};

// The log and the script of the current test.
struct recording {
  std::vector<std::string> calls;
  script answers;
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

 private:
  std::streambuf* saved_ = nullptr;
};

}  // namespace gongjv::fake

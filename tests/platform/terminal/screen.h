// A terminal emulator's screen, by libvterm: feed it the bytes a program wrote to its terminal
// and read back what a user would see. Rows and columns are 1-based, as in gongjv. Like xterm it
// has an alternate screen and a title stack (ESC [ 22 ; 0 t pushes, ESC [ 23 ; 0 t pops).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace gongjv::testing {

// A colour as the terminal holds it: an index of its 256-colour palette, or the default.
constexpr int default_colour = -1;

struct cell_look {
  std::string text;  // UTF-8; empty for an unwritten cell
  int foreground = default_colour;
  int background = default_colour;
  bool bold = false;
  bool reverse = false;
  bool operator==(const cell_look&) const = default;
};

class screen {
 public:
  // With utf8 false, an 8-bit terminal: each byte a character of Latin-1, 0x80-0x9F the C1
  // controls, as xterm started in a locale without UTF-8.
  screen(int rows, int columns, bool utf8 = true);
  ~screen();
  screen(const screen&) = delete;
  screen& operator=(const screen&) = delete;

  void feed(std::string_view bytes);
  // What the terminal has sent back since the last call: its answers to what it was fed.
  std::string replies();

  cell_look at(int row, int column) const;
  std::string row_text(int row) const;  // without trailing blanks
  int cursor_row() const;
  int cursor_column() const;
  bool cursor_visible() const { return cursor_visible_; }
  bool mouse_tracking() const { return mouse_mode_ != 0; }
  const std::string& title() const { return title_; }

 private:
  static int on_property(int property, void* value, void* self);
  void on_window_operation(long operation);

  VTerm* terminal_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  int mouse_mode_ = 0;
  std::string title_;
  std::vector<std::string> titles_;  // the title stack
};

}  // namespace gongjv::testing

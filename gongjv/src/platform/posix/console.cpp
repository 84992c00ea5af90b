/*
 * Carries out the program's console calls on a POSIX terminal, mostly by handing them to the
 * terminal session's functions and the terminal's description. Calls that write a look, a title or
 * a clear screen first check that standard output is a terminal, so redirected output gets none of
 * their sequences. Window handles and styles have no counterpart here, and those calls report
 * failure. Sizes and mouse positions are given in units built from one fixed cell size, so callers
 * can convert them back to cells.
 */
#include "platform/console.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/posix/character_set.h"
#include "platform/posix/colours.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_description.h"

namespace gongjv::platform {

bool output_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

bool error_is_terminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

// Terminals here speak UTF-8, as the program's texts are written.
text_encoding output_encoding() {
  return text_encoding::utf8;
}

std::string text_as_shown(std::string_view text) {
  return posix::as_shown(text, STDOUT_FILENO);
}

namespace {

bool is_c1_control(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace

bool set_text_attribute(unsigned short attribute) {
  if (!output_is_terminal()) return false;
  return terminal::write_attribute(terminal::attribute_sequence(attribute));
}

void set_console_size(int columns, int lines) {
  terminal::resize(lines, columns);
}

void set_title(const std::string& title) {
  if (!output_is_terminal()) return;
  std::string sequence = "\x1b]0;";
  for (std::size_t at = 0; at < title.size(); ++at) {
    const auto byte = static_cast<unsigned char>(title[at]);
    // A BEL or ESC inside the title would end the sequence early, and the terminal would print or
    // obey the rest.
    if (byte < 0x20 || byte == 0x7F) continue;
    if (is_c1_control(title, at)) {
      // Steps onto the control's second byte; the loop's own increment then passes it.
      ++at;
      continue;
    }
    sequence += title[at];
  }
  sequence += '\a';
  terminal::write_title(sequence);
}

void clear_screen() {
  if (output_is_terminal()) terminal::write_control(terminal::terminal_description().clear);
}

void erase_line() {
  terminal::erase_line();
}

bool shows_colours() {
  return output_is_terminal() && terminal::terminal_description().colours > 0;
}

bool enter_full_screen() {
  return terminal::enter_full_screen();
}

void leave_full_screen() {
  terminal::leave_full_screen();
}

void end_console_use() {
  terminal::end_use();
}

bool in_foreground() {
  return terminal::in_front();
}

bool needs_redraw() {
  return terminal::in_front() && terminal::take_redraw();
}

std::chrono::nanoseconds time_stopped() {
  return terminal::time_stopped();
}

void sleep_for(int milliseconds) {
  // Output goes out before the pause, so that it is seen during it; a zero or negative time still
  // flushes.
  terminal::flush_output();
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// ---------------------------------------------------------------------------------------------
// Cursor, input mode, windows, mouse and keys on a terminal.

bool move_cursor(short x, short y) {
  int rows = 0, columns = 0;
  // Positions count from 0: in a window of 80 columns and 24 rows, x may be 0 to 79 and y 0 to 23.
  if (!terminal::window_size(rows, columns) || x < 0 || y < 0 || x >= columns || y >= rows) {
    return false;
  }
  const std::string sequence = terminal::terminal_description().move_cursor(y, x);
  return !sequence.empty() && terminal::write_control(sequence);
}

bool set_cursor_info(unsigned, bool visible) {
  return terminal::write_cursor_visibility(visible);
}

bool read_input_mode(unsigned long& mode) {
  if (!terminal::input_is_terminal()) return false;
  mode = terminal::read_input_mode();
  return true;
}

bool write_input_mode(unsigned long mode) {
  if (!terminal::input_is_terminal()) return false;
  terminal::write_input_mode(mode);
  return true;
}

window_handle console_window() {
  return nullptr;
}

bool read_window_style(window_handle, long&) {
  return false;
}

bool write_window_style(window_handle, long) {
  return false;
}

bool set_window_position(window_handle, window_handle, unsigned) {
  return false;
}

bool is_window(window_handle) {
  return false;
}

bool foreground_client_rect(rect& client) {
  int rows = 0, columns = 0;
  if (!terminal::window_size(rows, columns)) return false;
  client = {0, 0, columns * cell_width, rows * cell_height};
  return true;
}

bool visible_cells(int& rows, int& columns) {
  // Standard error is asked second, for when standard output gives no size.
  return terminal::window_size(rows, columns) ||
         terminal::window_size(rows, columns, STDERR_FILENO);
}

bool mouse_position(point& screen) {
  if (!output_is_terminal()) return false;
  // Until a report comes, and on a terminal that reports none, the mouse is nowhere on the
  // terminal: just above and left of it.
  terminal::cell mouse{0, 0};
  terminal::mouse_cell(mouse);
  // Reported cells count from 1: column 3, row 1 gives x = 2 * cell_width, y = 0. The position is
  // set even when the result is false.
  screen = {(mouse.column - 1) * cell_width, (mouse.row - 1) * cell_height};
  return terminal::terminal_description().mouse;
}

// The terminal is the whole screen: screen and client positions coincide.
bool screen_to_client(point&) {
  return output_is_terminal();
}

bool console_font_cell(int& width, int& height) {
  width = cell_width;
  height = cell_height;
  return true;
}

short key_state(int virtual_key) {
  return terminal::key_down(virtual_key) ? static_cast<short>(key_down) : short{0};
}

}  // namespace gongjv::platform

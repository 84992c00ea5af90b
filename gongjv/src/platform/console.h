// The console primitives the helpers are written over, one or two native calls each on Windows
// (console.cpp in win32/) and control sequences on a terminal (console.cpp and terminal.cpp in
// posix/). Tests of the helpers link a recording fake in their place. Each primitive does one
// thing and reports success. The Windows console keeps its own state; a terminal keeps less, so
// the POSIX back end holds the rest in one place: what it changed there, to put it back, and the
// mouse and keys it has read.
#pragma once

#include <chrono>
#include <gongjv>
#include <string>

namespace gongjv::platform {

// The pixels of a cell where the helpers count one whatever the font: the window's size in
// cells, a font cell that cannot be read, and a terminal's text cell, so that on a terminal the
// pixel arithmetic of the helpers gives cells back.
inline constexpr int cell_width = 8, cell_height = 16;

// The bit of a key state that says the key is down.
inline constexpr unsigned short key_down = 0x8000;

// What a fresh Windows console reports for its input mode: processed, line and echo input,
// window and mouse input, insert mode, Quick Edit and extended flags.
inline constexpr unsigned long fresh_input_mode = 0x1F7;

// How the text the program writes turns into cells, by the encoding it is held in: UTF-8, each
// character in its display width, or one cell for each byte, as in a code page such as 936, where
// a GBK character is two bytes and two cells.
enum class text_encoding { utf8, one_cell_per_byte };

struct rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct point {
  int x = 0, y = 0;
};

// Text, cursor and screen of standard output.
bool output_is_terminal();
bool error_is_terminal();
text_encoding output_encoding();
// The text as standard output shows it, in the program's text: where the characters reach it
// through a conversion that shows those it lacks as '?' (a terminal of another character set
// than UTF-8), with each of those as '?', so that cells are counted as drawn; else the text.
std::string text_as_shown(std::string_view text);
bool set_text_attribute(unsigned short attribute);
bool move_cursor(short x, short y);  // 0-based; refused outside the screen
bool set_cursor_info(unsigned size, bool visible);
void set_console_size(int columns, int lines);
void set_title(const std::string& title);
void clear_screen();
void erase_line();     // the cursor's line, in the console's default colours
bool shows_colours();  // whether an attribute's colours are seen, not only its emphasis

// A screen of the program's own, the one found shown again when it ends: a terminal's alternate
// screen, a new console screen buffer made active on Windows. Fails when output is no console.
bool enter_full_screen();
void leave_full_screen();

// Puts back what the helpers changed on the console: the colours, the cursor, the input mode,
// and on a terminal mouse tracking and raw input.
void end_console_use();

// Job control. Whether the program may draw on the console now: false only while it is a job in
// the background of the terminal it writes to. Whether it is to draw its whole frame again,
// true once after its console was set up again on its return to the foreground. How long it
// stood stopped so far.
bool in_foreground();
bool needs_redraw();
std::chrono::nanoseconds time_stopped();

// The input mode of standard input.
bool read_input_mode(unsigned long& mode);
bool write_input_mode(unsigned long mode);

// Windows and the mouse.
window_handle console_window();
bool read_window_style(window_handle window, long& style);
bool write_window_style(window_handle window, long style);
// Position and size are always 0, 0, 0, 0: only insert_after and flags vary.
bool set_window_position(window_handle window, window_handle insert_after, unsigned flags);
bool is_window(window_handle window);
bool foreground_client_rect(rect& client);
// The part of standard output's console on show, in the console's own cells.
bool visible_cells(int& rows, int& columns);
// False when the console cannot tell where the mouse is (screen is then off every cell).
bool mouse_position(point& screen);
bool screen_to_client(point& position);  // relative to the foreground window's client area
bool console_font_cell(int& width, int& height);
short key_state(int virtual_key);

void sleep_for(int milliseconds);

}  // namespace gongjv::platform

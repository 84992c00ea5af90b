// The platform seam: the few primitives the library is written over. posix.cpp and win32.cpp
// implement them for a terminal and for the Windows console; tests link a recording fake.
// Each primitive does one thing and reports success; none keeps the library's own state.
#pragma once

#include <gongjv>
#include <string>

namespace gongjv::platform {

struct rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct point {
  int x = 0, y = 0;
};

// Text, cursor and screen of standard output.
bool output_is_terminal();
bool set_text_attribute(unsigned short attribute);
bool move_cursor(short x, short y);  // 0-based; refused outside the screen
bool set_cursor_info(unsigned size, bool visible);
void set_console_size(int columns, int lines);
void set_title(const std::string& title);
void clear_screen();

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
bool mouse_position(point& screen);
bool screen_to_client(point& position);  // relative to the foreground window's client area
bool console_font_cell(int& width, int& height);
short key_state(int virtual_key);

void sleep_for(int milliseconds);

// One attempt at one folder; parents are not made. exists means a folder is there already; a
// file of that name in the way is failed.
enum class folder_status { made, exists, missing_parent, failed };
struct folder_attempt {
  folder_status status = folder_status::failed;
  std::string reason;  // the system's message, for failed
};
folder_attempt make_folder(const std::string& path);

// The free inodes of the file system holding path, or its nearest existing folder above;
// false when the file system does not say.
bool free_inodes(const std::string& path, unsigned long long& count);

}  // namespace gongjv::platform

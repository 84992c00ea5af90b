// The platform seam: the few primitives the library is written over. posix.cpp and win32.cpp
// implement them for a terminal and for the Windows console; tests link a recording fake.
// Each primitive does one thing and reports success; none keeps the library's own state.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Readies the untouched memory at data for being filled: backed by huge pages where the system
// offers them and mapped in one call, so that filling a large buffer costs no page fault per
// page. Advice only, taken for buffers of a few MiB and up, and not at all while
// GONGJV_NO_HUGE_PAGES is set (for comparison); the memory works the same without it.
void prepare_for_filling(void* data, std::size_t size);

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

// Files and the memory that holds them whole, for the jami file functions. These are real on
// every build, tests included (posix_files.cpp, win32_files.cpp). Paths are handed to the
// system as they are, up to their first NUL byte.
using file = std::intptr_t;  // a descriptor or a HANDLE
inline constexpr file no_file = -1;

// Opens path for reading; a folder is refused. size is the file's size when it is a regular
// file and 0 otherwise (a pipe, a device): read to the end either way.
file open_to_read(const std::string& path, std::uint64_t& size);
// Reads up to count bytes: the number read, 0 at the end, -1 on failure.
long long read_some(file f, unsigned char* into, std::size_t count);
bool write_all(file f, const unsigned char* from, std::size_t count);
bool sync_file(file f);  // to the storage device
bool close_file(file f);

// What writing to an output path would write to.
struct output_path {
  bool exists = false;
  bool regular = false;       // a regular file, not a device, pipe or folder
  bool writable = false;      // a regular file that this process may write
  std::string replaced_path;  // path, or the target of the symbolic link that path is
};
output_path inspect_output(const std::string& path);
// Opens an existing file that is not regular (a device, a pipe) for writing, as it is.
file open_to_write(const std::string& path);
// Creates path, which must not exist yet (taken tells when it did), with the permission bits
// of permissions_of when that names a file (POSIX), and the default ones otherwise.
file create_new(const std::string& path, const std::string& permissions_of, bool& taken);
// Moves from over to, replacing it, and makes the move itself durable.
bool replace_file(const std::string& from, const std::string& to);
bool remove_file(const std::string& path);

// size bytes of memory, readied for filling; null when there is not enough.
unsigned char* allocate_pages(std::size_t size);
void release_pages(unsigned char* pages, std::size_t size);

}  // namespace gongjv::platform

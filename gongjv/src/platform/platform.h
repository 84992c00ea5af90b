// The platform seam: the few primitives the library is written over. posix.cpp and win32.cpp
// implement them for a terminal and for the Windows console; tests link a recording fake.
// Each primitive does one thing and reports success; none keeps the library's own state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <gongjv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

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

// One attempt at one folder; parents are not made. exists means a folder is there already;
// missing_parent that the folder above is missing or is no folder (so that a caller climbing to
// the first folder it can make finds the file in the way); something else of that name in the
// way is failed.
enum class folder_status { made, exists, missing_parent, failed };
struct folder_attempt {
  folder_status status = folder_status::failed;
  std::string reason;  // the system's message, for failed
};
folder_attempt make_folder(const std::string& path);

// Whether a folder is at path; a file of that name is not one.
bool folder_exists(const std::string& path);

// Why path holds a character that the system takes in no path (on Windows < > " | ? *, the
// controls 1-31, and ':' but after a drive letter, judged in the ANSI code page); empty when it
// holds none. A NUL byte is the caller's concern.
std::string forbidden_character(const std::string& path);

// The free inodes of the file system holding the existing folder at path ("" for the current
// one); false when the file system does not say.
bool free_inodes(const std::string& folder, unsigned long long& count);

// Files and the memory that holds them whole, for the jami file functions. These are real on
// every build, tests included (posix_files.cpp, win32_files.cpp, file_names.cpp). Paths are
// handed to the system as they are, up to their first NUL byte. A failure comes back as the
// system's error, whose message() is the system's own words.
using file = std::intptr_t;  // a descriptor or a HANDLE
inline constexpr file no_file = -1;

// See gongjv::secure_standard_streams.
void secure_standard_streams();

// The descriptor a stream name stands for: /dev/stdin, /dev/stdout and /dev/stderr are 0, 1
// and 2; /dev/fd/N and /proc/self/fd/N are N. Nothing for any other path.
std::optional<int> stream_descriptor(std::string_view path);
// A fresh hidden name for a temporary file, ".jami-" and 16 random hex digits ".tmp". Safe to
// call from any thread.
std::string temporary_name();

// An input opened for reading. A stream name gives the file the process holds (held), read
// from where it stands and never closed. A folder is refused. size is the file's size when it is
// a regular file and 0 otherwise (a pipe, a device): read to the end either way.
struct input_file {
  file f = no_file;
  bool held = false;
  std::uint64_t size = 0;
  std::error_code error;
};
input_file open_input(const std::string& path);

struct transfer {
  std::size_t count = 0;  // 0 at the end
  std::error_code error;
};
transfer read_some(file f, unsigned char* into, std::size_t count);
std::error_code write_all(file f, const unsigned char* from, std::size_t count);
std::error_code close_file(file f);

// Where the bytes for an output path go. A stream name, or a symbolic link that leads to one or
// into a folder of a process's descriptors, is written through: the process's own descriptor
// as it stands (held, never closed), another process's opened to append. A device or a pipe is
// opened as it is. Only a regular file, or a path where nothing is yet, is replaced whole: then
// f is no_file and replaced_path is where the bytes go after following symbolic links, resolved
// against each link's folder. A folder, a read-only file and a descriptor that is not open for
// writing give error.
struct output_target {
  file f = no_file;
  bool held = false;
  std::string replaced_path;
  std::error_code error;
};
output_target open_output(const std::string& path);

// Replaces the regular file at path, or creates it, with count bytes. The new content is
// complete and synced before it takes the name; until then it is unnamed where the system
// offers that, and otherwise removed when the process is interrupted, so no temporary file
// survives. A file replaced keeps its owner and group where the process may set them and its
// permission bits, never setuid or setgid. failed tells the step that failed: creating the new
// file, writing and naming it (the old content stays), or syncing the folder after the new
// content took the name.
struct replacement {
  enum class step { none, create, write, sync_folder } failed = step::none;
  std::error_code error;
};
replacement replace_file(const std::string& path, const unsigned char* bytes, std::size_t count);

// size bytes of memory, readied for filling; null when there is not enough.
unsigned char* allocate_pages(std::size_t size);
void release_pages(unsigned char* pages, std::size_t size);

}  // namespace gongjv::platform

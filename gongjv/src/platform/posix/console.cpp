#include <errno.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/platform.h"
#include "platform/posix/terminal.h"

namespace gongjv::platform {

bool output_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

namespace {

// Windows colour bits are blue 1, green 2, red 4; ANSI colour indexes are red 1, green 2, blue 4.
int ansi_colour(unsigned bits) {
  return ((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2);
}

bool is_c1_control(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace

bool set_text_attribute(unsigned short attribute) {
  if (!output_is_terminal()) return false;
  const unsigned foreground = attribute & 0xF;
  const unsigned background = (attribute >> 4) & 0xF;
  std::string sequence = "\x1b[0;";
  sequence += std::to_string((foreground & 8 ? 90 : 30) + ansi_colour(foreground));
  sequence += ';';
  sequence += std::to_string((background & 8 ? 100 : 40) + ansi_colour(background));
  if (attribute & 0x4000) sequence += ";7";
  if (attribute & 0x8000) sequence += ";4";
  sequence += 'm';
  return terminal::write_attribute(sequence);
}

void set_console_size(int columns, int lines) {
  if (!output_is_terminal()) return;
  terminal::write_control("\x1b[8;" + std::to_string(lines) + ';' + std::to_string(columns) + 't');
}

void set_title(const std::string& title) {
  if (!output_is_terminal()) return;
  std::string sequence = "\x1b]0;";
  for (std::size_t at = 0; at < title.size(); ++at) {
    const auto byte = static_cast<unsigned char>(title[at]);
    if (byte < 0x20 || byte == 0x7F) continue;
    if (is_c1_control(title, at)) {
      ++at;
      continue;
    }
    sequence += title[at];
  }
  sequence += '\a';
  terminal::write_control(sequence);
}

void clear_screen() {
  if (output_is_terminal()) terminal::write_control("\x1b[H\x1b[2J");
}

void sleep_for(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void prepare_for_filling(void* data, std::size_t size) {
  // Only whole huge pages inside the buffer can be given; the ends keep small pages.
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (start + size) & ~(huge_page - 1);
  if (last <= first || std::getenv("GONGJV_NO_HUGE_PAGES")) return;
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  // Each page fault is a trip through the kernel, dearer still in a virtual machine; one call
  // maps the whole buffer for about the cost of zeroing it. Kernels before 5.14 refuse the
  // advice, and the pages then come in as the buffer is filled.
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = start & ~(page - 1);
  ::madvise(reinterpret_cast<void*>(from), start + size - from, MADV_POPULATE_WRITE);
#endif
}

folder_attempt make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {folder_status::made, {}};
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR) return {folder_status::missing_parent, {}};
  if (error == EEXIST && folder_exists(path)) return {folder_status::exists, {}};
  return {folder_status::failed, std::strerror(error)};
}

bool folder_exists(const std::string& path) {
  struct stat found;
  return ::stat(path.c_str(), &found) == 0 && S_ISDIR(found.st_mode);
}

// Every byte but NUL may stand in a POSIX path.
std::string forbidden_character(const std::string&) {
  return {};
}

bool free_inodes(const std::string& folder, unsigned long long& count) {
  struct statvfs system;
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &system) != 0) return false;
  // A file system without an inode table reports none at all.
  if (system.f_files == 0) return false;
  count = system.f_favail;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Cursor, input mode, windows, mouse and keys on a terminal. A terminal cell counts as 8 x 16
// pixels, so that the pixel arithmetic of the helpers gives cells back.

namespace {

constexpr int cell_width = 8, cell_height = 16;

// What a fresh Windows console reports for its input: processed, line and echo input, window
// and mouse input, insert mode, Quick Edit and extended flags. A terminal has no such mode; it
// is only remembered.
unsigned long input_mode = 0x1F7;

}  // namespace

bool move_cursor(short x, short y) {
  int rows = 0, columns = 0;
  if (!terminal::window_size(rows, columns) || x < 0 || y < 0 || x >= columns || y >= rows) {
    return false;
  }
  return terminal::write_control("\x1b[" + std::to_string(y + 1) + ';' + std::to_string(x + 1) +
                                 'H');
}

bool set_cursor_info(unsigned, bool visible) {
  return terminal::write_cursor_visibility(visible);
}

bool read_input_mode(unsigned long& mode) {
  if (!terminal::input_is_terminal()) return false;
  mode = input_mode;
  return true;
}

bool write_input_mode(unsigned long mode) {
  if (!terminal::input_is_terminal()) return false;
  input_mode = mode;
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

bool mouse_position(point& screen) {
  if (!output_is_terminal()) return false;
  // Until a report comes, the mouse is nowhere on the terminal: just above and left of it.
  terminal::cell mouse{0, 0};
  terminal::mouse_cell(mouse);
  screen = {(mouse.column - 1) * cell_width, (mouse.row - 1) * cell_height};
  return true;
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
  constexpr short down = static_cast<short>(0x8000);
  return terminal::key_down(virtual_key) ? down : short{0};
}

}  // namespace gongjv::platform

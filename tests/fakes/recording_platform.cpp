/*
 * Answers the platform's console and folder calls from one shared recording, reached through
 * current(), instead of touching the real system. A logged call adds its line to calls before it
 * looks at the script, so attempts that the script makes fail are visible too. Text takes a
 * separate path: while a test runs, std::cout writes into recording_buffer, which draws each byte
 * at the cursor held in console and adds the text to the same log. SetUp replaces the recording
 * and installs that buffer, and TearDown must give std::cout its own buffer back.
 */
#include "recording_platform.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <utility>

namespace gongjv::fake {

window_handle handle(long value) {
  return reinterpret_cast<window_handle>(static_cast<std::intptr_t>(value));
}

// Made on first use. A reset assigns into this one object, so references to the recording itself
// stay good, but not those to its log entries or cells.
recording& current() {
  static recording instance;
  return instance;
}

namespace {

long handle_value(window_handle window) {
  return static_cast<long>(reinterpret_cast<std::intptr_t>(window));
}

template <typename... Args>
void log(const char* name, const Args&... args) {
  std::ostringstream line;
  line << name;
  ((line << ' ' << args), ...);
  current().calls.push_back(line.str());
}

std::string hex(unsigned long value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

// How many bytes the UTF-8 character that starts with lead has; a stray byte stands alone.
std::size_t utf8_length(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Collects bytes until a character is complete, then gives it a cell and moves the cursor. In
// UTF-8 a lead byte of 0xE5 asks for three bytes, so the first two calls only store theirs; the
// third draws the text at x and an empty cell at x + 1, and leaves the cursor at x + 2. A line end
// is drawn like any other byte and does not change the row.
void draw(char byte) {
  auto& console = current().console;
  std::string& text = console.unfinished;
  text += byte;
  const bool utf8 = current().answers.output_encoding == platform::text_encoding::utf8;
  if (utf8 && text.size() < utf8_length(static_cast<unsigned char>(text.front()))) return;
  const auto lead = static_cast<unsigned char>(text.front());
  const bool ideograph = utf8 && text.size() == 3 && lead >= 0xE4 && lead <= 0xE9;
  console.cells[{console.y, console.x++}] = {text, console.attribute};
  if (ideograph) console.cells[{console.y, console.x++}] = {"", console.attribute};
  text.clear();
}

// Appends what is written to std::cout to the log; consecutive writes join one entry, and a
// flush is an entry of its own, so that a test sees whether text left before what follows.
class recording_buffer : public std::streambuf {
 protected:
  int sync() override {
    current().calls.emplace_back("flush");
    return 0;
  }
  // The buffer has no put area, so single characters arrive here and take the same path as longer
  // writes. not_eof returns something other than eof, which tells the stream that the call
  // succeeded.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      char byte = traits_type::to_char_type(c);
      xsputn(&byte, 1);
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) draw(bytes[i]);
    auto& calls = current().calls;
    // rfind from position 0 is a test for the prefix. Writing "a" and then "b" gives one entry,
    // "write ab"; a flush or a logged call in between starts a new one.
    if (calls.empty() || calls.back().rfind("write ", 0) != 0) calls.emplace_back("write ");
    calls.back().append(bytes, static_cast<std::size_t>(count));
    return count;
  }
};

recording_buffer cout_recorder;

}  // namespace

// The map is sorted by row, then column, so the walk starts at the row's first cell and stops at
// the next row. An "a" in column 1 and a "b" in column 4 give "a..b". The empty second cell of an
// ideograph adds no text but moves next on, so no '.' appears for it.
std::string console_state::row_text(int row) const {
  std::string line;
  int next = 0;
  for (auto drawn = cells.lower_bound({row - 1, 0});
       drawn != cells.end() && drawn->first.first == row - 1; ++drawn) {
    line.append(static_cast<std::size_t>(drawn->first.second - next), '.');
    line += drawn->second.text;
    next = drawn->first.second + 1;
  }
  return line;
}

unsigned short console_state::attribute_at(int row, int column) const {
  const auto found = cells.find({row - 1, column - 1});
  return found == cells.end() ? 0 : found->second.attribute;
}

void recorded_test::SetUp() {
  current() = recording{};
  saved_ = std::cout.rdbuf(&cout_recorder);
}

void recorded_test::TearDown() {
  std::cout.rdbuf(saved_);
}

}  // namespace gongjv::fake

namespace gongjv::platform {

using fake::current;
using fake::handle_value;
using fake::hex;
using fake::log;

bool output_is_terminal() {
  return current().answers.output_terminal;
}

bool error_is_terminal() {
  return current().answers.error_terminal;
}

bool shows_colours() {
  return current().answers.output_terminal;
}

text_encoding output_encoding() {
  return current().answers.output_encoding;
}

std::string text_as_shown(std::string_view text) {
  return std::string(text);
}

// A scripted failure is logged but leaves the attribute in force, so later text is still drawn in
// the old one.
bool set_text_attribute(unsigned short attribute) {
  log("set_text_attribute", attribute);
  if (!current().answers.attribute_succeeds) return false;
  current().console.attribute = attribute;
  return true;
}

// x is the column and y the row, both 0-based, while row_text and attribute_at count from 1: text
// written after y = 4 shows up in row 5.
bool move_cursor(short x, short y) {
  log("move_cursor", x, y);
  if (!current().answers.cursor_succeeds) return false;
  current().console.x = x;
  current().console.y = y;
  return true;
}

bool set_cursor_info(unsigned size, bool visible) {
  log("set_cursor_info", size, visible ? "visible" : "hidden");
  if (!current().answers.cursor_succeeds) return false;
  current().console.cursor_size = size;
  current().console.cursor_visible = visible;
  return true;
}

void set_console_size(int columns, int lines) {
  log("set_console_size", columns, lines);
}

void set_title(const std::string& title) {
  log("set_title", title);
}

void clear_screen() {
  log("clear_screen");
}

void erase_line() {
  log("erase_line");
  auto& console = current().console;
  std::erase_if(console.cells, [&](const auto& cell) { return cell.first.first == console.y; });
  console.x = 0;
}

bool in_foreground() {
  return current().answers.in_foreground;
}

bool needs_redraw() {
  return std::exchange(current().answers.needs_redraw, false);
}

std::chrono::nanoseconds time_stopped() {
  return current().answers.time_stopped;
}

bool enter_full_screen() {
  log("enter_full_screen");
  return current().answers.output_terminal;
}

void leave_full_screen() {
  log("leave_full_screen");
}

void end_console_use() {
  log("end_console_use");
}

bool read_input_mode(unsigned long& mode) {
  log("read_input_mode");
  if (!current().answers.input_mode_readable) return false;
  mode = current().answers.input_mode;
  return true;
}

// Stored back into the script, so the next read_input_mode gives the mode written here.
bool write_input_mode(unsigned long mode) {
  log("write_input_mode", hex(mode));
  current().answers.input_mode = mode;
  return true;
}

window_handle console_window() {
  log("console_window");
  return current().answers.console_window;
}

bool read_window_style(window_handle window, long& style) {
  log("read_window_style", handle_value(window));
  if (!window) return false;
  style = current().answers.window_style;
  return true;
}

// One style is kept for all handles; only a null window is refused. The cast makes hex print the
// bits of the signed value.
bool write_window_style(window_handle window, long style) {
  log("write_window_style", handle_value(window), hex(static_cast<unsigned long>(style)));
  if (!window) return false;
  current().answers.window_style = style;
  return true;
}

bool set_window_position(window_handle window, window_handle insert_after, unsigned flags) {
  log("set_window_position", handle_value(window), handle_value(insert_after), hex(flags));
  return window && current().answers.window_position_succeeds;
}

bool is_window(window_handle window) {
  log("is_window", handle_value(window));
  const auto& live = current().answers.live_windows;
  return std::find(live.begin(), live.end(), window) != live.end();
}

bool foreground_client_rect(rect& client) {
  log("foreground_client_rect");
  if (!current().answers.client_rect_readable) return false;
  client = current().answers.client;
  return true;
}

bool visible_cells(int& rows, int& columns) {
  log("visible_cells");
  if (!current().answers.cells_readable) return false;
  rows = current().answers.visible_rows;
  columns = current().answers.visible_columns;
  return true;
}

bool mouse_position(point& screen) {
  log("mouse_position");
  screen = current().answers.mouse;
  return true;
}

// Works in place: a mouse at (130, 90) with the client area at (100, 50) becomes (30, 40).
bool screen_to_client(point& position) {
  log("screen_to_client");
  position.x -= current().answers.client_origin.x;
  position.y -= current().answers.client_origin.y;
  return true;
}

bool console_font_cell(int& width, int& height) {
  log("console_font_cell");
  if (!current().answers.font_readable) return false;
  width = current().answers.font_width;
  height = current().answers.font_height;
  return true;
}

// find, unlike operator[], leaves no entry behind for a key the script does not name.
short key_state(int virtual_key) {
  log("key_state", virtual_key);
  auto found = current().answers.key_states.find(virtual_key);
  return found == current().answers.key_states.end() ? short{0} : found->second;
}

void sleep_for(int milliseconds) {
  log("sleep_for", milliseconds);
}

// The answer is copied before the erase destroys it. A path scripted to fail does so once and is
// made on the next call. existing_folders is not changed, so folder_exists does not learn of
// folders made here.
folder_attempt make_folder(const std::string& path) {
  log("make_folder", path);
  auto& folders = current().answers.folders;
  auto found = folders.find(path);
  if (found == folders.end()) return {folder_status::made, {}};
  auto answer = found->second;
  folders.erase(found);
  return answer;
}

bool folder_exists(const std::string& path) {
  log("folder_exists", path);
  return current().answers.existing_folders.count(path) > 0;
}

// Every character may stand in a path here; only the library's own rules apply.
std::string forbidden_character(const std::string&) {
  return {};
}

bool free_inodes(const std::string& folder, unsigned long long& count) {
  log("free_inodes", folder);
  if (!current().answers.free_inodes) return false;
  count = *current().answers.free_inodes;
  return true;
}

// A folder handle is the folder's path, ending in a separator unless it is "".
struct open_folder {
  std::string path;
};

// The caller owns the handle and must pass it to close_folder. Opening succeeds whether or not
// existing_folders holds the path.
open_folder* open_folder_at(const std::string& path, folder_failure&) {
  log("open_folder", path);
  return new open_folder{path};
}

open_folder* open_folder_in(open_folder& parent, const std::string& name, folder_failure&) {
  return new open_folder{parent.path + name + path_separator};
}

// Builds the whole path, "t/" and "w1" giving "t/w1/", so scripted answers and log entries are the
// same as for a make_folder call with that path.
folder_attempt make_folder_in(open_folder& parent, const std::string& name) {
  return make_folder(parent.path + name + path_separator);
}

folder_failure file_in_the_way() {
  return {"a file is in the way", std::make_error_code(std::errc::not_a_directory)};
}

bool refuses_new_folders(open_folder&, folder_failure&) {
  return false;
}

entry_kind entry_in(open_folder& parent, const std::string& name, folder_failure&) {
  return folder_exists(parent.path + name + path_separator) ? entry_kind::folder
                                                            : entry_kind::missing;
}

// The fake holds folders alone.
file_for_reading open_file_in(open_folder&, const std::string&, folder_failure&) {
  return {no_file, entry_kind::missing, false, 0};
}

// The existing folders directly in folder.
listing list_folder(open_folder& folder,
                    const std::function<bool(std::string_view name, entry_kind kind)>& each,
                    folder_failure&) {
  log("list_folder", folder.path);
  for (const auto& path : current().answers.existing_folders) {
    // A path must be at least two characters longer than the folder's, for a name and its
    // separator; this also keeps the length computed below from wrapping round. compare is nonzero
    // when the path does not begin with the folder's.
    if (path.size() <= folder.path.size() + 1 || path.compare(0, folder.path.size(), folder.path)) {
      continue;
    }
    // For folder "t/", the path "t/w1/" gives 5 - 2 - 1 = 2 characters, "w1"; "t/w1/w2/" gives
    // "w1/w2", whose inner separator shows that it lies deeper.
    const std::string name = path.substr(folder.path.size(), path.size() - folder.path.size() - 1);
    if (path.back() == path_separator && name.find(path_separator) == std::string::npos) {
      // A callback that returns false ends the listing early, and the result is still
      // listing::read.
      if (!each(name, entry_kind::folder)) break;
    }
  }
  return listing::read;
}

void close_folder(open_folder* folder) {
  delete folder;
}

unsigned folder_handles_left() {
  return plenty_of_folder_handles;
}

// The fake holds folders alone: no file can be made, and none is there.
bool free_bytes(const std::string&, unsigned long long&) {
  return false;
}

file_attempt make_file_in(open_folder&, const std::string&) {
  return {folder_status::failed,
          no_file,
          {"the recording platform makes no files",
           std::make_error_code(std::errc::operation_not_supported)}};
}

file_look look_at_file(open_folder&, const std::string&, folder_failure&) {
  return {};
}

// Reports through failure and leaves the 64-bit argument as it was.
file open_file_at_end(open_folder&, const std::string&, std::uint64_t&, folder_failure& failure) {
  failure = {"the recording platform makes no files",
             std::make_error_code(std::errc::operation_not_supported)};
  return no_file;
}

}  // namespace gongjv::platform

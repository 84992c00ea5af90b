#include "platform/text_output.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <iterator>
#include <streambuf>
#include <string>

#include "platform/win32/console_input.h"
#include "platform/win32/console_state.h"
#include "platform/win32/wide_text.h"

namespace gongjv::platform {
namespace {

std::atomic<unsigned> program_code_page{CP_UTF8};

bool is_console(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

bool write_wide(HANDLE console, unsigned code_page, const char* text, std::size_t count) {
  const std::wstring wide = to_wide({text, count}, code_page);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                       &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// The start of a character that the end of a write cut off.
struct split_character {
  char bytes[8] = {};  // a carried character, and the lead byte before it
  std::size_t count = 0;
};

// Converts and writes the text, the split character before it first; a character cut off at its
// end is kept in split.
bool write_converted(HANDLE console, unsigned code_page, const char* text, std::size_t count,
                     split_character& split) {
  constexpr std::size_t piece = 2048;
  char held[piece + sizeof split.bytes];
  while (count > 0) {
    std::memcpy(held, split.bytes, split.count);
    const std::size_t taken = count < piece ? count : piece;
    std::memcpy(held + split.count, text, taken);
    const std::size_t length = split.count + taken;
    text += taken;
    count -= taken;
    const std::size_t usable = whole_characters(code_page, held, length);
    split.count = length - usable;
    std::memcpy(split.bytes, held + usable, split.count);
    if (!write_wide(console, code_page, held, usable)) return false;
  }
  return true;
}

// The stream buffer of std::cout or std::cerr. It keeps nothing back but the start of a split
// character: what the program writes reaches the console at once, and an interrupting Ctrl-C
// finds no text waiting to be drawn after the restore.
class console_text_buffer final : public std::streambuf {
 public:
  console_text_buffer(DWORD which, std::streambuf* bytes) : which_(which), bytes_(bytes) {}

  // Text held in code_page: converted on a console, as it is elsewhere. A character split
  // between two writes is kept for the next one only for the program's own text, which may come
  // a piece at a time; the library writes whole texts.
  bool write(unsigned code_page, const char* text, std::size_t count, bool whole) {
    const HANDLE handle = GetStdHandle(which_);
    if (!console(handle)) {
      // What no reader of these bytes could decode is shown by its number.
      const std::string shown = carried_as_numbers({text, count}, code_page);
      return bytes_->sputn(shown.data(), static_cast<std::streamsize>(shown.size())) ==
             static_cast<std::streamsize>(shown.size());
    }
    const console_output_lock lock;
    if (!lock.open()) return true;  // put back for good: the text is dropped, not refused
    if (!whole) return write_converted(handle, code_page, text, count, split_);
    split_character split;
    return write_converted(handle, code_page, text, count, split) &&
           write_wide(handle, code_page, split.bytes, split.count);
  }

  void drop_split_character() { split_.count = 0; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    return write(program_code_page, text, static_cast<std::size_t>(count), false) ? count : 0;
  }

  int sync() override { return console(GetStdHandle(which_)) ? 0 : bytes_->pubsync(); }

 private:
  // Whether the handle is a console, asked again only when the standard handle changed.
  bool console(HANDLE handle) {
    if (handle != handle_) {
      handle_ = handle;
      is_console_ = is_console(handle);
    }
    return is_console_;
  }

  DWORD which_;
  std::streambuf* bytes_;  // the stream's own buffer, for a file or a pipe
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool is_console_ = false;
  split_character split_;
};

// Never destroyed: std::cout is flushed after every static object is gone.
struct standard_text {
  standard_text()
      : output(new console_text_buffer(STD_OUTPUT_HANDLE, std::cout.rdbuf())),
        error(new console_text_buffer(STD_ERROR_HANDLE, std::cerr.rdbuf())) {
    std::cout.rdbuf(output);
    std::cerr.rdbuf(error);
    std::clog.rdbuf(error);
    route_typed_text();
  }
  console_text_buffer* output;
  console_text_buffer* error;
};

standard_text& standard_streams() {
  static standard_text* const routed = new standard_text;
  return *routed;
}

// Before main, so that the program's first word reaches the console readable, and its first
// answer is read as typed.
[[maybe_unused]] const bool routed_before_main = (route_standard_text(), true);

}  // namespace

void route_standard_text() {
  standard_streams();
}

void hold_text_in(unsigned code_page) {
  standard_streams().output->drop_split_character();
  standard_streams().error->drop_split_character();
  program_code_page = code_page;
}

unsigned text_code_page() {
  return program_code_page;
}

void write_library_text(std::ostream& stream, std::string_view text) {
  auto* buffer = dynamic_cast<console_text_buffer*>(stream.rdbuf());
  if (!buffer) {
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  } else if (!buffer->write(CP_UTF8, text.data(), text.size(), true)) {
    stream.setstate(std::ios::badbit);
  }
  stream.flush();
}

}  // namespace gongjv::platform

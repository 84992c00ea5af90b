#include "platform/text_input.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text_output.h"
#include "platform/win32/console_input.h"
#include "platform/win32/wide_text.h"

namespace gongjv::platform {

std::vector<std::string> program_arguments(int, char**) {
  int count = 0;
  wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int at = 0; wide && at < count; ++at) {
    arguments.push_back(from_wide(wide[at], text_code_page()));
  }
  LocalFree(wide);
  return arguments;
}

// The shortest run of bytes the code page takes as characters without a fault is the first one,
// unless a carried character stands there.
std::size_t first_system_character(std::string_view text, std::string& character) {
  character.clear();
  if (const std::size_t carried = carried_length(text, text_code_page())) {
    character.assign(text.substr(0, carried));
    return carried;
  }
  for (int length = 1; length <= 4 && static_cast<std::size_t>(length) <= text.size(); ++length) {
    if (MultiByteToWideChar(text_code_page(), MB_ERR_INVALID_CHARS, text.data(), length, nullptr,
                            0) > 0) {
      character.assign(text.substr(0, static_cast<std::size_t>(length)));
      return static_cast<std::size_t>(length);
    }
  }
  return 0;
}

std::string system_text_as_utf8(std::string_view text, bool& whole) {
  whole = holds_only_characters(text, text_code_page());
  return from_wide(to_wide(text, text_code_page()), CP_UTF8);
}

bool is_console_input(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

namespace {

// What was read from the console and not yet handed out.
struct typed_text {
  std::mutex lock;
  std::string converted;
  std::size_t handed_out = 0;
  bool at_line_start = true;
  // The first half of a character that a long line split between two reads.
  wchar_t high_surrogate = 0;
};

// Never destroyed: a stream may be read while static objects are destroyed.
typed_text& typed() {
  static typed_text* const made = new typed_text;
  return *made;
}

// The next piece of typed text into typed.converted; false at the end or on an error.
bool read_piece(HANDLE console, typed_text& typed, bool keep_carriage_return, typed_read& result) {
  constexpr DWORD piece = 4096;
  wchar_t units[piece + 1];
  DWORD count = 0;
  if (typed.high_surrogate) units[count++] = typed.high_surrogate;
  typed.high_surrogate = 0;
  DWORD read = 0;
  while (!ReadConsoleW(console, units + count, piece, &read, nullptr)) {
    // Ctrl-C cuts a read short; its handler ends the process, or the program carries on
    // reading.
    if (GetLastError() != ERROR_OPERATION_ABORTED) {
      result.error = GetLastError();
      return false;
    }
    Sleep(50);
  }
  if (read == 0) return false;
  std::wstring_view text(units, count + read);
  const bool starts_line = typed.at_line_start;
  typed.at_line_start = text.back() == L'\n';
  if (starts_line && text.front() == L'\x1A') return false;
  if (IS_HIGH_SURROGATE(text.back())) {
    typed.high_surrogate = text.back();
    text.remove_suffix(1);
  }
  std::wstring lines;
  if (!keep_carriage_return) {
    lines.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (!(text[at] == L'\r' && at + 1 < text.size() && text[at + 1] == L'\n')) {
        lines += text[at];
      }
    }
    text = lines;
  }
  typed.converted = from_wide(text, text_code_page());
  typed.handed_out = 0;
  return true;
}

}  // namespace

typed_read read_typed_text(HANDLE console, char* into, std::size_t count,
                           bool keep_carriage_return) {
  typed_text& t = typed();
  const std::lock_guard guard(t.lock);
  typed_read result;
  while (t.handed_out == t.converted.size()) {
    if (!read_piece(console, t, keep_carriage_return, result)) return result;
  }
  result.count = std::min(count, t.converted.size() - t.handed_out);
  std::memcpy(into, t.converted.data() + t.handed_out, result.count);
  t.handed_out += result.count;
  return result;
}

namespace {

// Redirected answers (a file or a pipe) in the encoding they were most likely written in: UTF-8
// after its byte-order mark, which is what Notepad saves, else the console's input code page
// where a console is attached, as text typed for it would be, else the program's own. They are
// read a line at a time, so that a pipe's next line is never waited for early.
class redirected_text {
 public:
  // The next line of the program's text, or a piece of a long one; empty at the end of input.
  std::string read(std::streambuf& bytes) {
    constexpr std::size_t piece = 4096;
    std::string line = std::move(held_);
    held_.clear();
    const auto end = std::char_traits<char>::eof();
    while (line.size() < piece && (line.empty() || line.back() != '\n')) {
      const auto next = bytes.sbumpc();
      if (std::char_traits<char>::eq_int_type(next, end)) {
        ended_ = true;
        break;
      }
      line += std::char_traits<char>::to_char_type(next);
    }
    if (!source_) source_ = source_code_page(line);
    if (source_ == text_code_page()) return line;
    const std::size_t whole =
        ended_ ? line.size() : whole_characters(source_, line.data(), line.size());
    held_ = line.substr(whole);
    line.resize(whole);
    return from_wide(to_wide(line, source_), text_code_page());
  }

  bool ended() const { return ended_; }

 private:
  // Takes the byte-order mark off the first line.
  static unsigned source_code_page(std::string& first_line) {
    if (first_line.rfind("\xEF\xBB\xBF", 0) == 0) {
      first_line.erase(0, 3);
      return CP_UTF8;
    }
    const unsigned console = GetConsoleCP();
    return console ? console : text_code_page();
  }

  unsigned source_ = 0;
  bool ended_ = false;
  std::string held_;  // the start of a character the end of a long line cut off
};

// The stream buffer of std::cin: typed text while standard input is a console, else redirected
// text, whichever standard input is when it is read.
class typed_text_buffer final : public std::streambuf {
 public:
  explicit typed_text_buffer(std::streambuf* bytes) : bytes_(bytes) {}

 protected:
  int_type underflow() override {
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (console(handle)) {
      const typed_read got = read_typed_text(handle, line_, sizeof line_, false);
      setg(line_, line_, line_ + got.count);
    } else {
      // Ended by the end of input alone: a piece may convert to nothing (a lone byte-order mark).
      do {
        text_ = redirected_.read(*bytes_);
      } while (text_.empty() && !redirected_.ended());
      setg(text_.data(), text_.data(), text_.data() + text_.size());
    }
    if (gptr() == egptr()) return traits_type::eof();
    return traits_type::to_int_type(*gptr());
  }

 private:
  // Whether the handle is a console, asked again only when the standard handle changed.
  bool console(HANDLE handle) {
    if (handle != handle_) {
      handle_ = handle;
      is_console_ = is_console_input(handle);
    }
    return is_console_;
  }

  std::streambuf* bytes_;
  redirected_text redirected_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool is_console_ = false;
  char line_[4096];
  std::string text_;
};

}  // namespace

// Never destroyed: std::cin may be read after static objects are gone.
void route_typed_text() {
  std::cin.rdbuf(new typed_text_buffer(std::cin.rdbuf()));
}

}  // namespace gongjv::platform

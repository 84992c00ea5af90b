#include "platform/posix/colours.h"

#include <unistd.h>

#include <atomic>
#include <iostream>
#include <streambuf>
#include <string_view>

#include "platform/console.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_description.h"

namespace gongjv::platform::terminal {
namespace {

constexpr unsigned intensity = 8, black = 0, white = 7, bright_white = 15;

// Windows colour bits are blue 1, green 2, red 4; ANSI colour indexes are red 1, green 2, blue 4.
int ansi_colour(unsigned bits) {
  return static_cast<int>(((bits & 1) << 2) | (bits & 2) | ((bits & 4) >> 2) | (bits & intensity));
}

// Set when a line end took the attribute off, until it is given again; a line may be written
// from any thread.
std::atomic<bool> owed{false};

// Passes everything on to the stream buffer it was put in front of, the attribute taken off
// before each line end and given again before the next text.
class line_end_reset : public std::streambuf {
 public:
  explicit line_end_reset(std::streambuf* next) : next_(next) {}

 protected:
  int_type overflow(int_type byte) override {
    if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
    const char text = traits_type::to_char_type(byte);
    return xsputn(&text, 1) == 1 ? byte : traits_type::eof();
  }

  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    std::string_view text(bytes, static_cast<std::size_t>(count));
    while (!text.empty()) {
      if (owed && text.front() != '\n') {
        owed = false;
        if (!put(attribute_in_force())) return 0;
      }
      const std::size_t end = text.find('\n');
      if (end == std::string_view::npos) return put(text) ? count : 0;
      if (!put(text.substr(0, end))) return 0;
      if (!owed && !attribute_in_force().empty()) {
        if (!put(terminal_description().reset)) return 0;
        owed = true;
      }
      if (!put("\n")) return 0;
      text.remove_prefix(end + 1);
    }
    return count;
  }

  int sync() override { return next_->pubsync(); }

 public:
  std::streambuf* next() const { return next_; }

 private:
  bool put(std::string_view text) {
    return next_->sputn(text.data(), std::ssize(text)) == std::ssize(text);
  }

  std::streambuf* next_;
};

struct stream_in_front {
  std::ostream* stream;
  line_end_reset* reset;  // kept for the process's life, or the library's
};
stream_in_front streams_in_front[3];

void reset_line_ends_of(std::ostream& stream) {
  static int count = 0;
  auto* reset = new line_end_reset(stream.rdbuf());
  stream.rdbuf(reset);
  streams_in_front[count++] = {&stream, reset};
}

}  // namespace

std::string attribute_sequence(unsigned short attribute) {
  const description& terminal = terminal_description();
  if (terminal.reset.empty()) return {};
  const unsigned foreground = attribute & 0xF;
  const unsigned background = (attribute >> 4) & 0xF;
  const bool default_foreground = foreground == white || foreground == bright_white;
  const bool default_background = background == black;
  bool bold = foreground == bright_white;
  std::string sequence = terminal.reset;
  if (terminal.colours > 0) {
    const bool bright = terminal.colours >= 16;
    if ((default_foreground || default_background) && !terminal.default_colours.empty()) {
      sequence += terminal.default_colours;
    }
    if (!default_foreground) {
      // Where the terminal has no bright colours, bold text stands for them.
      bold = bold || (!bright && (foreground & intensity));
      sequence += terminal.foreground(ansi_colour(bright ? foreground : foreground & white));
    }
    if (!default_background) {
      sequence += terminal.background(ansi_colour(bright ? background : background & white));
    }
  }
  bool reverse = attribute & attribute::reverse_video;
  bool underline = attribute & attribute::underscore;
  if (terminal.colours == 0 && !default_background) {
    // A coloured background is what makes text stand out, a lit button's above all: without
    // colours, emphasis stands for it, the strongest the terminal has.
    if (!terminal.reverse.empty()) {
      reverse = true;
    } else if (!terminal.bold.empty() && !bold) {
      bold = true;
    } else {
      underline = true;
    }
  }
  if (bold) sequence += terminal.bold;
  if (reverse) sequence += terminal.reverse;
  if (underline) sequence += terminal.underline;
  return sequence;
}

void reset_colours_at_line_ends() {
  static const bool done = [] {
    reset_line_ends_of(std::cout);
    if (isatty(STDERR_FILENO) == 1) {
      reset_line_ends_of(std::cerr);
      reset_line_ends_of(std::clog);
    }
    return true;
  }();
  static_cast<void>(done);
}

void attribute_given() {
  owed = false;
}

void give_back_line_ends() {
  for (const stream_in_front& in_front : streams_in_front) {
    if (in_front.stream && in_front.stream->rdbuf() == in_front.reset) {
      in_front.stream->rdbuf(in_front.reset->next());
    }
  }
}

}  // namespace gongjv::platform::terminal

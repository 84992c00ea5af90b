#include "platform/text_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string>

#include "platform/posix/character_set.h"
#include "platform/posix/terminal_answers.h"
#include "platform/terminal_input.h"

namespace gongjv::platform {
namespace {

// Everything written so far, sent before a line is read, so that the question is on the screen
// and any reply it asks of the terminal comes while the line is typed, where it is taken out.
void send_waiting_output() {
  std::cout.flush();
  std::clog.flush();
  std::fflush(stdout);
}

// The stream buffer of std::cout, or of std::cerr and std::clog, when the locale does not name
// UTF-8. Text is converted to the locale's character set on its way to the stream's own buffer,
// which sends it as before, in order with stdio: on a terminal, a file and a pipe alike, so that
// `wenjian | tee log` reads as the terminal does. On a terminal in a locale that names no set,
// to the terminal's (see terminal_character_set), found at the first text, since the terminal is
// asked then and only a program that writes to it asks. Nothing is kept back but the start of a
// split character.
class terminal_text_buffer final : public std::streambuf {
 public:
  terminal_text_buffer(int fd, std::streambuf* bytes) : fd_(fd), bytes_(bytes) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::string_view bytes(text, static_cast<std::size_t>(count));
    const std::lock_guard lock(mutex_);
    if (!conversion_) {
      conversion_.emplace(posix::character_set_of(fd_));
    }
    const std::string converted = conversion_->convert(bytes);
    bytes = converted;
    const auto size = static_cast<std::streamsize>(bytes.size());
    return bytes_->sputn(bytes.data(), size) == size ? count : 0;
  }

  int sync() override { return bytes_->pubsync(); }

 private:
  int fd_;
  std::streambuf* bytes_;  // the stream's own buffer
  std::mutex mutex_;       // the stream may be written from several threads
  std::optional<posix::text_conversion> conversion_;
};

// The stream buffer of std::cin while standard input is a terminal. What was typed reaches the
// program with the terminal's replies taken out (see typed_text), in the bytes typed: in the
// terminal's character set, as the program's arguments come and as the shell names files, so
// that a location typed in a GB18030 terminal names the folder that mkdir there would make.
// From a file or a pipe, the bytes come from the stream's own buffer, unread ahead, as before.
class typed_text_buffer final : public std::streambuf {
 public:
  explicit typed_text_buffer(std::streambuf* bytes) : bytes_(bytes) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!isatty(STDIN_FILENO)) return bytes_->sgetc();
    return read_typed() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }

  int_type uflow() override {
    if (gptr() == egptr() && !isatty(STDIN_FILENO)) return bytes_->sbumpc();
    return std::streambuf::uflow();
  }

  int_type pbackfail(int_type c) override {
    if (gptr() != egptr() || isatty(STDIN_FILENO)) return traits_type::eof();
    return traits_type::eq_int_type(c, traits_type::eof())
               ? bytes_->sungetc()
               : bytes_->sputbackc(traits_type::to_char_type(c));
  }

 private:
  // Reads until some typed text has come, or the input ends; false when nothing more comes.
  bool read_typed() {
    send_waiting_output();
    line_ = typed_.feed(posix::take_typed_while_asked());
    char bytes[4096];
    while (line_.empty()) {
      const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        line_ = typed_.finish();
        break;
      }
      line_ = typed_.feed({bytes, static_cast<std::size_t>(count)});
    }
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return !line_.empty();
  }

  std::streambuf* bytes_;  // the stream's own buffer, for a file or a pipe
  terminal::typed_text typed_;
  std::string line_;
};

// Never destroyed: the streams are used after every static object is gone.
struct standard_text {
  standard_text() {
    if (isatty(STDIN_FILENO)) std::cin.rdbuf(new typed_text_buffer(std::cin.rdbuf()));
    if (posix::locale_character_set().empty() && !posix::locale_names_no_character_set()) return;
    std::cout.rdbuf(new terminal_text_buffer(STDOUT_FILENO, std::cout.rdbuf()));
    auto* error = new terminal_text_buffer(STDERR_FILENO, std::cerr.rdbuf());
    std::cerr.rdbuf(error);
    std::clog.rdbuf(error);
  }
};

// Before main, so that the program's first answer is read through it.
[[maybe_unused]] const bool routed_before_main = (route_standard_text(), true);

}  // namespace

void route_standard_text() {
  static const standard_text* const routed = new standard_text;
  (void)routed;
}

void hold_text_in(unsigned) {}

unsigned text_code_page() {
  return 65001;
}

void write_library_text(std::ostream& stream, std::string_view text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.flush();
}

}  // namespace gongjv::platform

#include "platform/text_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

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

// The stream buffer of std::cin while standard input is a terminal. What was typed reaches the
// program with the terminal's replies taken out (see typed_text); from a file or a pipe, the
// bytes come from the stream's own buffer, unread ahead, as they did before.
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
    line_.clear();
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

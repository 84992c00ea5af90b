// The hex form over caller's buffers: the one conversion under jami::toHex, jami::fromHex and
// the jami command, which turns a text into bytes a piece at a time as it reads it.
#pragma once

#include <cstddef>

namespace gongjv::detail {

// text[0, 2n) gets the upper-case digits of bytes[0, n).
void write_hex(const unsigned char* bytes, std::size_t n, char* text);

// bytes[0, n) gets the values of the digit pairs text[0, 2n), read in either case; false when
// any character is not a digit.
bool read_hex(const char* text, std::size_t n, unsigned char* bytes);

// One hex form taken in pieces cut anywhere, each turned into bytes as it comes: a digit left
// over at the end of a piece waits for the next. The text may end in one line end, LF or CR LF,
// as a line typed or written by a program does.
class hex_reader {
 public:
  // Turns the piece's digits into bytes at out, which has room for (size + 1) / 2 of them, and
  // gives how many it wrote.
  std::size_t take(const char* piece, std::size_t size, unsigned char* out);
  // False as soon as the text taken so far cannot begin a hex form: stop reading.
  bool intact() const { return intact_; }
  // Whether the whole text was a hex form: digits in pairs, then at most the one line end.
  bool complete() const;

 private:
  bool intact_ = true;
  bool digit_waiting_ = false;
  char waiting_digit_ = 0;
  char ending_[2] = {};
  std::size_t ending_size_ = 0;
};

}  // namespace gongjv::detail

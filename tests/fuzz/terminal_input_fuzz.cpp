// Arbitrary bytes from a terminal, fed once whole and once in reads of a size the first byte
// picks. Nothing may crash, and where the reads end must change nothing the decoder answers,
// except right after an escape byte, where a lone escape is the Escape key.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/terminal_input.h"

namespace {

using gongjv::platform::terminal::cell;
using gongjv::platform::terminal::input_decoder;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

void feed_in_reads(input_decoder& decoder, std::string_view input, std::size_t read_size) {
  while (!input.empty()) {
    std::size_t size = read_size < input.size() ? read_size : input.size();
    while (size < input.size() && input[size - 1] == '\x1b') ++size;
    decoder.feed(input.substr(0, size));
    input.remove_prefix(size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t read_size = 1 + data[0] % 16;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  input_decoder whole, in_reads;
  whole.feed(input);
  feed_in_reads(in_reads, input, read_size);

  cell whole_cell, read_cell;
  const bool whole_seen = whole.mouse(whole_cell), read_seen = in_reads.mouse(read_cell);
  check(whole_seen == read_seen, "a mouse report seen one way only");
  if (whole_seen) {
    check(whole_cell.row == read_cell.row && whole_cell.column == read_cell.column,
          "the mouse in different cells");
    check(whole_cell.row > 0 && whole_cell.column > 0, "a cell before the first");
  }
  // Twice: the second query sees the buttons still held.
  for (int query = 0; query < 2; ++query) {
    for (int key = 0; key < 256; ++key) {
      check(whole.take(key) == in_reads.take(key), "a key down one way only");
    }
  }
  return 0;
}

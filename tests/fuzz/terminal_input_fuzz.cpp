// Arbitrary bytes from a terminal, fed once whole and once in reads of a size the first byte
// picks. Nothing may crash, and where the reads end must change nothing the decoder answers,
// except right after an escape byte, where a lone escape is the Escape key, nor anything of the
// typed text kept, which never grows.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/terminal_input.h"

namespace {

using gongjv::platform::terminal::cell;
using gongjv::platform::terminal::input_decoder;
using gongjv::platform::terminal::typed_text;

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

// The typed text kept of the input fed in reads of read_size bytes, then ended.
std::string kept_in_reads(std::string_view input, std::size_t read_size) {
  typed_text text;
  std::string kept;
  for (std::size_t at = 0; at < input.size(); at += read_size) {
    kept += text.feed(input.substr(at, read_size));
  }
  return kept + text.finish();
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
  const std::string kept = kept_in_reads(input, input.size() + 1);
  check(kept == kept_in_reads(input, read_size), "typed text that depends on the reads");
  check(kept.size() <= input.size(), "typed text that grew");
  return 0;
}

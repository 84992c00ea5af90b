// What every program of this tree does with an exception that nothing else caught: left to
// escape main, it would end the process by std::terminate (status 134, a core dump, the runtime's
// words rather than the program's) with the work half done.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "translation.h"

namespace gongjv::programs {

// One line on standard error, "PROGRAM: " and the text, put together in place so that even
// running out of memory can be told, and written in one piece, so that a console drawing every
// write as it comes shows the name once. A text too long for the line is cut.
inline void last_words(std::string_view program, std::string_view text) noexcept {
  char line[1024];
  std::size_t length = 0;
  for (std::string_view piece : {program, std::string_view(": "), text}) {
    const std::size_t taken = std::min(piece.size(), sizeof line - 1 - length);
    std::copy_n(piece.data(), taken, line + length);
    length += taken;
  }
  line[length++] = '\n';
  std::cerr.write(line, static_cast<std::streamsize>(length)).flush();
}

// The text in the reader's language and the program's text code page, held in held; in
// English when even that cannot be had, memory being gone.
inline std::string_view in_readers_words(const char* english, std::string& held) noexcept {
  try {
    held = detail::tr_text(english);
    return held;
  } catch (...) {
    return english;
  }
}

// What work returns; when an exception escapes it, says so in one line (what the exception
// says; "out of memory" for std::bad_alloc; a fixed text for one of no standard type) and gives
// exit status 1.
template <typename Work>
int run_to_the_end(std::string_view program, Work&& work) noexcept {
  std::string held;
  try {
    return work();
  } catch (const std::bad_alloc&) {
    last_words(program, in_readers_words(detail::tr_mark("out of memory"), held));
  } catch (const std::exception& error) {
    last_words(program, error.what());
  } catch (...) {
    last_words(program,
               in_readers_words(detail::tr_mark("an exception of unknown type was thrown"), held));
  }
  return 1;
}

}  // namespace gongjv::programs

#include "output.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "translation.h"

using gongjv::detail::fill;
using gongjv::detail::tr_text;
using gongjv::detail::tr_text_reason;

bool say(std::string_view text) {
  if (!std::cout) return false;
  if (std::cout << text << std::flush) return true;
  complain(
      fill(tr_text("cannot write standard output: %s"), {tr_text_reason(std::strerror(errno))}));
  return false;
}

// In one write, so that a console drawing each write as it comes never shows the line's start
// twice.
void complain(const std::string& message) {
  std::cerr << "wenjian: " + message + '\n' << std::flush;
}

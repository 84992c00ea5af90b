#include "output.h"

#include <cerrno>
#include <cstring>
#include <iostream>

bool say(std::string_view text) {
  if (!std::cout) return false;
  if (std::cout << text << std::flush) return true;
  complain(std::string("cannot write standard output: ") + std::strerror(errno));
  return false;
}

// In one write, so that a console drawing each write as it comes never shows the line's start
// twice.
void complain(const std::string& message) {
  std::cerr << "wenjian: " + message + '\n' << std::flush;
}

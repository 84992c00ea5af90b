// Runs a program with its standard streams on pipes, as a shell pipeline would.
#pragma once

#include <string>

namespace gongjv::testing {

struct program_run {
  int status = -1;  // the exit status; on POSIX 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// Starts program in folder, writes input to its standard input, closes it, and collects both
// output streams until the program ends.
program_run run_program(const std::string& program, const std::string& folder,
                        const std::string& input);

}  // namespace gongjv::testing

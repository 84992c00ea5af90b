// Runs a program with its standard streams on pipes, as a shell pipeline would.
#pragma once

#include <string>

namespace gongjv::testing {

struct program_run {
  int status = -1;  // the exit status; on POSIX 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// Where the program's standard output goes: a pipe read back into out, unless a path is given
// (POSIX: opened with the open(2) flags, as a shell redirection would) or it is closed.
struct output_to {
  std::string path;
  int flags = 0;
  bool closed = false;
};

// Starts program in folder, writes input to its standard input, closes it, and collects its
// output streams until the program ends.
program_run run_program(const std::string& program, const std::string& folder,
                        const std::string& input, const output_to& output = {});

}  // namespace gongjv::testing

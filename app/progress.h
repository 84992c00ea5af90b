// The line under the working text that shows how far a long walk has come. It is drawn only on
// a terminal: standard output's, or standard error's where standard output is a file or a pipe
// (as progress meters do), never into a file; only while the program is in the foreground there,
// only after the first half second, and erased before the last line, so that the final screen
// and every byte written to a pipe are the dialogue alone. Each rewrite erases the line before. It
// stays one cell short of the window's width, dropping what does not fit, so that it never wraps.
// With the rate asked for, it also shows the folders reached a second and the time left at that
// rate, both counting the time the program ran, not the time it stood stopped. A tree with files
// counts its folders and files together as entries, and shows the bytes written. When standard
// output is taken for what a script reads (output_taken), the line keeps to standard error's
// terminal.
#pragma once

#include <chrono>
#include <cstddef>

#include "tree.h"

class progress_line {
 public:
  explicit progress_line(folder_count total, bool with_rate = false, bool with_files = false,
                         bool output_taken = false);
  void update(unsigned long long reached, unsigned long long bytes = 0);
  void erase();

 private:
  using clock = std::chrono::steady_clock;
  folder_count total_;
  bool with_rate_;
  bool with_files_;
  enum class terminal { none, output, error };
  void erase_drawn(std::size_t widest);

  terminal shown_on_;
  clock::time_point start_ = clock::now();
  clock::time_point drawn_at_{};
  std::chrono::nanoseconds stopped_at_start_{};
  std::size_t drawn_width_ = 0;
};

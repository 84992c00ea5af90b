// A child process on a pseudo-terminal of its own, run as a shell runs a job: standard input
// and output are the terminal, which is its controlling terminal, and its process group is in
// the foreground, so that keys such as Ctrl-C and Ctrl-Z signal it and SIGTSTP stops it. The
// test stands where the terminal emulator would: it types into the terminal and collects every
// byte the child writes to it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

namespace gongjv::testing {

// The child's end of the pipes that pace a test.
class child_link {
 public:
  child_link(int to_test, int from_test) : to_test_(to_test), from_test_(from_test) {}
  void ready();    // tells the test that the child has reached a point
  void wait_go();  // waits until the test says go

 private:
  int to_test_, from_test_;
};

class pty_child {
 public:
  // Runs body in a child on a rows x columns terminal; the child then exits normally. With
  // output_on_terminal false, standard output is a pipe to the test instead of the terminal.
  pty_child(int rows, int columns, std::function<void(child_link&)> body,
            bool output_on_terminal = true);
  ~pty_child();
  pty_child(const pty_child&) = delete;
  pty_child& operator=(const pty_child&) = delete;

  void type(std::string_view bytes);        // into the terminal's input
  void wait_ready();                        // until the child calls ready()
  void wait_output(std::string_view text);  // until the terminal has shown text
  void go();
  void signal_foreground(int signal);  // as the terminal signals the job in front
  void wait_stop();                    // until the child is stopped by a signal
  termios input_mode() const;          // the terminal's mode now

  // Collects everything until the child ends; gives its ending as a shell's $? does: the exit
  // status, or 128 + the signal that ended it.
  int wait_exit();

  // Every byte the child has written to standard output so far.
  const std::string& output() const {
    return output_on_terminal_ ? terminal_output_ : pipe_output_;
  }
  // Every byte that has reached the terminal so far.
  const std::string& terminal_output() const { return terminal_output_; }

 private:
  char wait_message();
  void wait_mark();
  std::string& collected(int fd);

  pid_t leader_ = -1;
  int terminal_ = -1;     // the emulator's side
  int output_pipe_ = -1;  // standard output when it is not the terminal
  int messages_ = -1, go_ = -1;
  bool output_on_terminal_;
  std::string terminal_output_, pipe_output_;
};

}  // namespace gongjv::testing

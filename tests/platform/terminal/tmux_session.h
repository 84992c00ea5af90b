// A tmux server of the test's own (a socket of its own, no configuration) with one detached
// session of a known size, killed when the test ends.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace gongjv::testing {

class tmux_session {
 public:
  // Runs command (a shell command line) in a rows x columns pane.
  tmux_session(int rows, int columns, const std::string& command);
  ~tmux_session();
  tmux_session(const tmux_session&) = delete;
  tmux_session& operator=(const tmux_session&) = delete;

  // Runs one tmux command against the session's server; gives what it printed.
  std::string run(std::vector<std::string> arguments) const;

  void type(const std::string& bytes) const;  // as literal keys
  std::string capture(bool with_colours) const;
  std::string format(const std::string& text) const;  // display -p

  // Polls until seen gives true, for up to a few seconds.
  bool wait_for(const std::function<bool()>& seen) const;

  // Types text and Enter at a shell's prompt; true once the pane shows text twice, echoed as it
  // was typed and printed by the shell as a command it could not find: the terminal reads by
  // lines again, with echo.
  bool line_typed_comes_back(const std::string& text) const;

 private:
  std::string socket_;
};

// A shell command line that runs the program at path.
std::string quoted(const std::string& path);

}  // namespace gongjv::testing

#include "platform/posix/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/console.h"
#include "platform/posix/descriptors.h"

namespace gongjv::platform::terminal {
namespace {

// What the library changes on a terminal, each with the sequence that sets it up and the one
// that puts it back. The colours' sequence is the last attribute written.
struct change {
  std::string_view on, off;
};
enum change_index { mouse_tracking, hidden_cursor, colours, change_count };
constexpr change changes[change_count] = {
    // Any-motion tracking in SGR format; put back, every tracking mode is switched off.
    {"\x1b[?1003h\x1b[?1006h", "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"},
    {"\x1b[?25l", "\x1b[?25h"},
    {{}, "\x1b[0m"},
};

// The last attribute sequence, in two buffers so that a handler never reads one half-written.
struct attribute_copy {
  char bytes[32] = {};
  volatile sig_atomic_t length = 0;
};

// The session's state, one for the process as the terminal is. The signal handlers read it:
// each flag is set only after what it guards is in place.
struct session_state {
  volatile sig_atomic_t output_changed = 0;  // a sequence with an off in the table was written
  volatile sig_atomic_t in_force[change_count] = {};
  volatile sig_atomic_t raw_input = 0;
  termios found_mode{}, raw_mode{};
  attribute_copy attributes[2];
  volatile sig_atomic_t current_attribute = 0;
  bool armed = false;
  // A terminal has no input mode of its own: the mode a program sets is only remembered.
  unsigned long input_mode = fresh_input_mode;
  input_decoder decoder;
};
session_state session;

// Signals that end or stop the program, the crashes among them: the terminal is put back, then
// each takes its default course, so that the status still names it.
constexpr int restoring_signals[] = {SIGINT,  SIGTERM, SIGHUP, SIGTSTP, SIGQUIT,
                                     SIGSEGV, SIGBUS,  SIGILL, SIGFPE,  SIGABRT};

bool write_all(int fd, std::string_view bytes) {
  return posix::write_whole(fd, bytes.data(), bytes.size()) == 0;
}

// Async-signal-safe. Every change is put back, whichever were made.
void put_back() {
  if (session.output_changed) {
    for (const change& c : changes) write_all(STDOUT_FILENO, c.off);
  }
  // TCSAFLUSH also drops mouse reports still waiting, which the shell would read as keys.
  if (session.raw_input) tcsetattr(STDIN_FILENO, TCSAFLUSH, &session.found_mode);
}

// Async-signal-safe.
void set_up_again() {
  if (session.raw_input) tcsetattr(STDIN_FILENO, TCSANOW, &session.raw_mode);
  if (!session.output_changed) return;  // standard output is no terminal, or was left as it was
  for (int index = 0; index < change_count; ++index) {
    if (!session.in_force[index]) continue;
    if (index != colours) {
      write_all(STDOUT_FILENO, changes[index].on);
      continue;
    }
    const attribute_copy& attribute = session.attributes[session.current_attribute];
    write_all(STDOUT_FILENO, {attribute.bytes, static_cast<std::size_t>(attribute.length)});
  }
}

void set_handler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

bool handled_by_default(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_DFL;
}

void on_restoring_signal(int signal) {
  const int saved_errno = errno;
  put_back();
  // The signal is blocked while this runs; it takes its default course once the handler returns.
  set_handler(signal, SIG_DFL);
  raise(signal);
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  if (handled_by_default(SIGTSTP)) set_handler(SIGTSTP, on_restoring_signal);
  // Continued in the background, the terminal is not ours to change: the next SIGCONT, when
  // the job comes to the front, sets it up.
  if (tcgetpgrp(STDOUT_FILENO) == getpgrp() || tcgetpgrp(STDIN_FILENO) == getpgrp()) {
    set_up_again();
  }
  errno = saved_errno;
}

void put_back_at_exit() {
  std::cout.flush();
  std::fflush(stdout);
  put_back();
}

// The SIGSEGV of a stack overflow has no stack left to run its handler on: it gets this one,
// unless the program set up its own. It serves the thread that first changed the terminal.
void use_alternate_stack() {
  static char stack[64 * 1024];
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  stack_t ours{};
  ours.ss_sp = stack;
  ours.ss_size = sizeof stack;
  sigaltstack(&ours, nullptr);
}

// Called before the first change: from then on the terminal is put back whatever way the
// program ends, except where it chose its own handler or to ignore a signal.
void arm() {
  if (session.armed) return;
  session.armed = true;
  std::atexit(put_back_at_exit);
  use_alternate_stack();
  for (int signal : restoring_signals) {
    if (handled_by_default(signal)) set_handler(signal, on_restoring_signal);
  }
  if (handled_by_default(SIGCONT)) set_handler(SIGCONT, on_continue);
}

bool write_change(std::string_view sequence) {
  if (!output_is_terminal()) return false;
  arm();
  session.output_changed = 1;
  return write_control(sequence);
}

// Non-canonical input without echo, so that keys and mouse reports arrive as they come and
// are not shown. Signals from the keyboard stay on.
bool start_raw_input() {
  if (session.raw_input) return true;
  if (!input_is_terminal() || tcgetattr(STDIN_FILENO, &session.found_mode) != 0) return false;
  termios& raw = session.raw_mode;
  raw = session.found_mode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;  // with poll first, a read never waits; a caller's own read still does
  raw.c_cc[VTIME] = 0;
  arm();
  session.raw_input = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) return true;
  session.raw_input = 0;
  return false;
}

// Reads whatever standard input holds, without waiting.
void read_waiting_input() {
  if (!session.raw_input) return;
  char bytes[256];
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
    ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) break;
    session.decoder.feed({bytes, static_cast<std::size_t>(count)});
  }
}

}  // namespace

bool input_is_terminal() {
  return isatty(STDIN_FILENO) == 1;
}

bool write_control(std::string_view sequence) {
  if (!output_is_terminal()) return false;
  std::cout.flush();
  std::fflush(stdout);
  return write_all(STDOUT_FILENO, sequence);
}

unsigned long& input_mode() {
  return session.input_mode;
}

bool write_attribute(std::string_view sgr) {
  attribute_copy& spare = session.attributes[1 - session.current_attribute];
  const std::size_t kept = sgr.size() <= sizeof spare.bytes ? sgr.size() : 0;
  std::memcpy(spare.bytes, sgr.data(), kept);
  spare.length = static_cast<sig_atomic_t>(kept);
  session.current_attribute = 1 - session.current_attribute;
  session.in_force[colours] = 1;
  return write_change(sgr);
}

bool write_cursor_visibility(bool visible) {
  session.in_force[hidden_cursor] = !visible;
  const change& cursor = changes[hidden_cursor];
  return write_change(visible ? cursor.off : cursor.on);
}

bool window_size(int& rows, int& columns) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

bool mouse_cell(cell& position) {
  if (!session.in_force[mouse_tracking]) {
    if (!output_is_terminal() || !start_raw_input()) return false;
    session.in_force[mouse_tracking] = 1;
    if (!write_change(changes[mouse_tracking].on)) return false;
  }
  read_waiting_input();
  return session.decoder.mouse(position);
}

bool key_down(int virtual_key) {
  if (!start_raw_input()) return false;
  read_waiting_input();
  return session.decoder.take(virtual_key);
}

}  // namespace gongjv::platform::terminal

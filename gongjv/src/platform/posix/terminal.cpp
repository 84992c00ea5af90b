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

#include "platform/platform.h"

namespace gongjv::platform::terminal {
namespace {

constexpr std::string_view tracking_on = "\x1b[?1003h\x1b[?1006h";
constexpr std::string_view cursor_hidden_sequence = "\x1b[?25l";
constexpr std::string_view cursor_shown_sequence = "\x1b[?25h";
// Everything the library may have switched on, switched off: every mouse tracking mode, the
// cursor shown, the attributes reset.
constexpr std::string_view switch_off =
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?25h\x1b[0m";

// What the signal handlers read. Each flag is set only after what it guards is in place.
volatile sig_atomic_t output_changed = 0;  // a sequence that switch_off undoes was written
volatile sig_atomic_t tracking = 0;
volatile sig_atomic_t cursor_hidden = 0;
volatile sig_atomic_t raw_input = 0;
termios found_mode{}, raw_mode{};

// The last attribute sequence, in two buffers so that a handler never reads one half-written.
struct attribute_copy {
  char bytes[32] = {};
  volatile sig_atomic_t length = 0;
};
attribute_copy attributes[2];
volatile sig_atomic_t current_attribute = 0;

// Signals that end or stop the program, the crashes among them: the terminal is put back, then
// each takes its default course, so that the status still names it.
constexpr int restoring_signals[] = {SIGINT,  SIGTERM, SIGHUP, SIGTSTP, SIGQUIT,
                                     SIGSEGV, SIGBUS,  SIGILL, SIGFPE,  SIGABRT};

// Async-signal-safe.
bool write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

bool write_all(int fd, std::string_view bytes) {
  return write_all(fd, bytes.data(), bytes.size());
}

// Async-signal-safe.
void put_back() {
  if (output_changed) write_all(STDOUT_FILENO, switch_off);
  // TCSAFLUSH also drops mouse reports still waiting, which the shell would read as keys.
  if (raw_input) tcsetattr(STDIN_FILENO, TCSAFLUSH, &found_mode);
}

// Async-signal-safe.
void set_up_again() {
  if (raw_input) tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
  if (!output_changed) return;  // standard output is no terminal, or was left as it was
  if (tracking) write_all(STDOUT_FILENO, tracking_on);
  if (cursor_hidden) write_all(STDOUT_FILENO, cursor_hidden_sequence);
  const attribute_copy& attribute = attributes[current_attribute];
  write_all(STDOUT_FILENO, attribute.bytes, static_cast<std::size_t>(attribute.length));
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
  static bool armed = false;
  if (armed) return;
  armed = true;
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
  output_changed = 1;
  return write_control(sequence);
}

// Non-canonical input without echo, so that keys and mouse reports arrive as they come and
// are not shown. Signals from the keyboard stay on.
bool start_raw_input() {
  if (raw_input) return true;
  if (!input_is_terminal() || tcgetattr(STDIN_FILENO, &found_mode) != 0) return false;
  raw_mode = found_mode;
  raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw_mode.c_cc[VMIN] = 1;  // with poll first, a read never waits; a caller's own read still does
  raw_mode.c_cc[VTIME] = 0;
  arm();
  raw_input = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode) == 0) return true;
  raw_input = 0;
  return false;
}

input_decoder& decoder() {
  static input_decoder instance;
  return instance;
}

// Reads whatever standard input holds, without waiting.
void read_waiting_input() {
  if (!raw_input) return;
  char bytes[256];
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
    ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) break;
    decoder().feed({bytes, static_cast<std::size_t>(count)});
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

bool write_attribute(std::string_view sgr) {
  attribute_copy& spare = attributes[1 - current_attribute];
  const std::size_t kept = sgr.size() <= sizeof spare.bytes ? sgr.size() : 0;
  std::memcpy(spare.bytes, sgr.data(), kept);
  spare.length = static_cast<sig_atomic_t>(kept);
  current_attribute = 1 - current_attribute;
  return write_change(sgr);
}

bool write_cursor_visibility(bool visible) {
  cursor_hidden = !visible;
  return write_change(visible ? cursor_shown_sequence : cursor_hidden_sequence);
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
  if (!tracking) {
    if (!output_is_terminal() || !start_raw_input()) return false;
    tracking = 1;
    if (!write_change(tracking_on)) return false;
  }
  read_waiting_input();
  return decoder().mouse(position);
}

bool key_down(int virtual_key) {
  if (!start_raw_input()) return false;
  read_waiting_input();
  return decoder().take(virtual_key);
}

}  // namespace gongjv::platform::terminal

#include "platform/posix/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/console.h"
#include "platform/posix/alternate_screen_probe.h"
#include "platform/posix/character_set.h"
#include "platform/posix/colours.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/foreground.h"
#include "platform/posix/size_report.h"
#include "platform/posix/terminal_answers.h"
#include "platform/posix/terminal_description.h"

namespace gongjv::platform::terminal {
namespace {

// What the library changes on a terminal, each with the sequence that sets it up and the one
// that puts it back, in the order they are put back: the alternate screen first, since leaving
// it restores the colours saved on entry, and the colours after it. The colours' and the title's
// set-up is the last sequence written for them, which the session keeps. A change the terminal's
// description does not offer has no sequences and is never made.
struct change {
  std::string_view on, off;
};
enum change_index {
  alternate_screen,
  mouse_tracking,
  hidden_cursor,
  colours,
  title,
  text_area_size,
  change_count
};

using change_table = std::array<change, change_count>;

// Drawing in place of an alternate screen (see use_alternate_screen) ends with a screen cleared
// in the default colours, the cursor at its top, below the earlier text: nothing drawn stays,
// and the prompt starts on a clean line.
change drawn_in_place() {
  const description& terminal = terminal_description();
  if (terminal.clear.empty()) return {};
  static const std::string cleared = terminal.reset + terminal.clear;
  return {{}, cleared};
}

change_table described_changes() {
  const description& terminal = terminal_description();
  change_table made{};
  made[alternate_screen] =
      terminal.enter_alternate_screen.empty()
          ? drawn_in_place()
          : change{terminal.enter_alternate_screen, terminal.leave_alternate_screen};
  if (terminal.mouse) {
    // Any-motion tracking in SGR format; put back, every tracking mode is switched off.
    made[mouse_tracking] = {"\x1b[?1003h\x1b[?1006h",
                            "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"};
  }
  if (!terminal.hide_cursor.empty() && !terminal.show_cursor.empty()) {
    made[hidden_cursor] = {terminal.hide_cursor, terminal.show_cursor};
  }
  made[colours] = {{}, terminal.reset};
  // The title stack: the title found is pushed before the first change and popped at the end.
  if (terminal.title_stack) made[title] = {"\x1b[22;0t", "\x1b[23;0t"};
  return made;
}

// Made before the first change, so that the signal handlers only read it.
const change_table& changes() {
  static const change_table made = described_changes();
  return made;
}

// The last sequence written for a change, in two buffers so that a handler never reads one
// half-written. A sequence too long to keep is not set up again.
template <std::size_t size>
class kept_sequence {
 public:
  void keep(std::string_view sequence) {
    copy& spare = copies_[1 - current_];
    const std::size_t kept = sequence.size() <= size ? sequence.size() : 0;
    std::memcpy(spare.bytes, sequence.data(), kept);
    spare.length = static_cast<sig_atomic_t>(kept);
    current_ = 1 - current_;
  }
  std::string_view get() const {  // async-signal-safe
    const copy& now = copies_[current_];
    return {now.bytes, static_cast<std::size_t>(now.length)};
  }

 private:
  struct copy {
    char bytes[size] = {};
    volatile sig_atomic_t length = 0;
  };
  copy copies_[2];
  volatile sig_atomic_t current_ = 0;
};

// The session's state, one for the process as the terminal is. The signal handlers read it:
// each flag is set only after what it guards is in place.
struct session_state {
  volatile sig_atomic_t in_force[change_count] = {};
  volatile sig_atomic_t raw_input = 0;
  // A multiplexer, until asked whether it shows the alternate screen, is drawn on in place (see
  // settle_alternate_screen); set before the first change.
  volatile sig_atomic_t screen_in_doubt = 0, screen_in_place = 0;
  volatile sig_atomic_t mode_found = 0;  // found_mode and raw_mode are set
  termios found_mode{}, raw_mode{};
  kept_sequence<64> attribute;
  kept_sequence<512> title_text;
  // The size asked for, and the size the terminal said it had before; asked once.
  kept_sequence<32> size, found_size;
  bool size_asked = false;
  bool armed = false;
  // A terminal has no input mode of its own: the mode a program sets is only remembered.
  unsigned long input_mode = fresh_input_mode;
  input_decoder decoder;
};
session_state session;

// Async-signal-safe.
const change& change_of(int index) {
  static const change in_place = drawn_in_place();
  return index == alternate_screen && session.screen_in_place ? in_place : changes()[index];
}

// Signals that end or stop the program, the crashes among them: the terminal is put back, then
// each takes its default course, so that the status still names it.
constexpr int restoring_signals[] = {SIGINT,  SIGTERM, SIGHUP, SIGTSTP, SIGQUIT,
                                     SIGSEGV, SIGBUS,  SIGILL, SIGFPE,  SIGABRT};

bool write_all(int fd, std::string_view bytes) {
  return posix::write_whole(fd, bytes.data(), bytes.size()) == 0;
}

// Async-signal-safe. Puts back the changes in force; the title and the size only at the end.
// Behind, the terminal is another job's, and they are not set up: they were put back when the
// job stopped.
void put_back(bool at_the_end, bool alternate_screen_too) {
  if (!foreground::in_front()) return;
  for (int index = 0; index < change_count; ++index) {
    if (((index == title || index == text_area_size) && !at_the_end) ||
        (index == alternate_screen && !alternate_screen_too) || !session.in_force[index]) {
      continue;
    }
    write_all(STDOUT_FILENO,
              index == text_area_size ? session.found_size.get() : change_of(index).off);
  }
  // TCSAFLUSH also drops mouse reports still waiting, which the shell would read as keys.
  if (session.raw_input && session.mode_found) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &session.found_mode);
  }
}

void put_back_everything() {
  put_back(true, true);
}

// Async-signal-safe. Non-canonical input without echo, so that keys and mouse reports arrive as
// they come and are not shown; signals from the keyboard stay on. The mode found is the one the
// job is first given in front (the shell's, not the mode it uses while it reads a command).
bool apply_raw_input() {
  if (!session.mode_found) {
    if (tcgetattr(STDIN_FILENO, &session.found_mode) != 0) return false;
    termios& raw = session.raw_mode;
    raw = session.found_mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;  // with poll first, a read never waits; a caller's own read still does
    raw.c_cc[VTIME] = 0;
    session.mode_found = 1;
  }
  return tcsetattr(STDIN_FILENO, TCSANOW, &session.raw_mode) == 0;
}

// Async-signal-safe.
void set_up_again() {
  if (session.raw_input) apply_raw_input();
  for (int index = 0; index < change_count; ++index) {
    if (!session.in_force[index]) continue;
    write_all(STDOUT_FILENO, change_of(index).on);
    if (index == colours) write_all(STDOUT_FILENO, session.attribute.get());
    if (index == title) write_all(STDOUT_FILENO, session.title_text.get());
    if (index == text_area_size) write_all(STDOUT_FILENO, session.size.get());
  }
}

std::string size_sequence(int rows, int columns) {
  return "\x1b[8;" + std::to_string(rows) + ';' + std::to_string(columns) + 't';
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
  put_back_everything();
  if (signal == SIGTSTP) foreground::stopping();
  // The signal is blocked while this runs; it takes its default course once the handler returns.
  set_handler(signal, SIG_DFL);
  raise(signal);
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  if (handled_by_default(SIGTSTP)) set_handler(SIGTSTP, on_restoring_signal);
  // Continued in the background, the terminal is not ours to change: it is set up when the job
  // comes to the front, by the SIGCONT of fg or at the next look.
  if (foreground::continuing()) set_up_again();
  errno = saved_errno;
}

void put_back_at_exit() {
  flush_output();
  put_back_everything();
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
  changes();
  change_of(alternate_screen);
  const bool in_doubt = terminal_description().alternate_screen_in_doubt;
  session.screen_in_doubt = in_doubt;
  session.screen_in_place = in_doubt;
  session.armed = true;
  std::atexit(put_back_at_exit);
  use_alternate_stack();
  for (int signal : restoring_signals) {
    if (handled_by_default(signal)) set_handler(signal, on_restoring_signal);
  }
  if (handled_by_default(SIGCONT)) set_handler(SIGCONT, on_continue);
}

// Marks the change in force, then writes its sequence (on, unless given another).
bool write_change(change_index index, std::string_view sequence) {
  if (!output_is_terminal() || sequence.empty()) return false;
  arm();
  session.in_force[index] = 1;
  return write_control(sequence);
}

// Raw input from now on; behind, from when the job comes to the front.
bool start_raw_input() {
  if (session.raw_input) return true;
  if (!input_is_terminal()) return false;
  arm();
  session.raw_input = 1;
  if (!foreground::in_front() || apply_raw_input()) return true;
  session.raw_input = 0;
  return false;
}

// Reads whatever standard input holds, without waiting and without sending what was written:
// a program polling many times a frame sends its frame once, when it flushes or waits. Behind,
// nothing is read, since a read from the terminal would stop the job.
void read_waiting_input() {
  if (!session.raw_input || !in_front()) return;
  session.decoder.feed(posix::take_typed_while_asked());
  char bytes[256];
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
    ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) break;
    session.decoder.feed({bytes, static_cast<std::size_t>(count)});
  }
}

// Reads and drops input until the terminal's status report (ESC [ 0 n) has come, or for at most
// a moment from a terminal that does not answer.
void wait_for_status_report() {
  constexpr std::string_view report = "\x1b[0n";
  std::string tail;  // the last bytes read, where a report cut by a read is found whole
  posix::read_answer(std::chrono::milliseconds(300), [&](std::string_view piece) {
    tail.append(piece);
    if (tail.find(report) != std::string::npos) return true;
    tail.erase(0, tail.size() > report.size() ? tail.size() - report.size() : 0);
    return false;
  });
}

// A multiplexer is asked whether it shows the alternate screen at the screen's first use in
// front or, for a screen taken behind (where nothing is drawn), when the job comes to the front,
// which then enters it. Asked after what was written before.
void settle_alternate_screen() {
  if (!session.screen_in_doubt || !foreground::in_front()) return;
  session.screen_in_doubt = 0;
  flush_output();
  const description& terminal = terminal_description();
  if (!posix::alternate_screen_shown(terminal.enter_alternate_screen,
                                     terminal.leave_alternate_screen)) {
    return;
  }
  session.screen_in_place = 0;
  if (session.in_force[alternate_screen]) write_all(STDOUT_FILENO, change_of(alternate_screen).on);
}

}  // namespace

bool input_is_terminal() {
  return isatty(STDIN_FILENO) == 1;
}

bool in_front() {
  if (foreground::look()) set_up_again();
  if (session.screen_in_doubt && session.in_force[alternate_screen]) settle_alternate_screen();
  return foreground::in_front();
}

bool write_control(std::string_view sequence) {
  if (!output_is_terminal() || !foreground::in_front()) return false;
  return static_cast<bool>(std::cout.write(sequence.data(), std::ssize(sequence)));
}

void flush_output() {
  std::cout.flush();
  std::fflush(stdout);
}

unsigned long& input_mode() {
  return session.input_mode;
}

bool write_attribute(std::string_view sequence) {
  if (sequence.empty() || !output_is_terminal()) return false;
  reset_colours_at_line_ends();
  attribute_given();
  session.attribute.keep(sequence);
  return write_change(colours, sequence);
}

std::string_view attribute_in_force() {
  return session.in_force[colours] ? session.attribute.get() : std::string_view{};
}

bool write_cursor_visibility(bool visible) {
  if (changes()[hidden_cursor].on.empty()) return false;
  if (visible) {
    session.in_force[hidden_cursor] = 0;
    return write_control(changes()[hidden_cursor].off);
  }
  return write_change(hidden_cursor, changes()[hidden_cursor].on);
}

bool write_title(std::string_view sequence) {
  if (!output_is_terminal() || !terminal_description().title) return false;
  if (!session.in_force[title]) write_change(title, changes()[title].on);
  session.title_text.keep(posix::in_terminal_character_set(sequence));
  return write_control(sequence);
}

bool erase_line() {
  const description& terminal = terminal_description();
  if (!output_is_terminal()) return false;
  std::string sequence = '\r' + terminal.reset;
  if (!terminal.erase_to_end.empty()) {
    sequence += terminal.erase_to_end;
  } else {
    // Blanks written over it, one cell short of the edge, so that none wraps.
    int rows = 0, columns = 0;
    if (!window_size(rows, columns)) return false;
    sequence.append(static_cast<std::size_t>(columns - 1), ' ');
    sequence += '\r';
  }
  sequence += attribute_in_force();
  return write_control(sequence);
}

bool resize(int rows, int columns) {
  if (!output_is_terminal() || !terminal_description().window_operations ||
      !foreground::in_front()) {
    return false;
  }
  if (!session.size_asked) {
    session.size_asked = true;
    int found_rows = 0, found_columns = 0;
    if (!ask_text_area_size(found_rows, found_columns)) return false;
    session.found_size.keep(size_sequence(found_rows, found_columns));
  }
  if (session.found_size.get().empty()) return false;  // the terminal did not answer
  const std::string sequence = size_sequence(rows, columns);
  session.size.keep(sequence);
  return write_change(text_area_size, sequence);
}

bool use_alternate_screen() {
  if (session.in_force[alternate_screen]) return true;
  if (!output_is_terminal()) return false;
  arm();
  settle_alternate_screen();
  const change& screen = change_of(alternate_screen);
  if (!screen.on.empty()) return write_change(alternate_screen, screen.on);
  // A terminal that shows everything on its one screen (TERM=linux, vt100, GNU screen without
  // altscreen, tmux with alternate-screen off): the earlier text is scrolled up off it, into the
  // terminal's scrollback, as many line ends as it has rows move the cursor's line and every line
  // above it there, and the program draws on an empty screen.
  if (screen.off.empty()) return false;
  int rows = 0, columns = 0;
  if (!window_size(rows, columns)) return false;
  return write_change(alternate_screen, std::string(static_cast<std::size_t>(rows), '\n'));
}

void end_use(bool leave_alternate_screen) {
  flush_output();
  if (session.in_force[mouse_tracking] && session.raw_input && foreground::in_front()) {
    // Reports the terminal sent before it read the switch-off must not reach the program's next
    // read: the answer to a status request comes after every one of them.
    write_all(STDOUT_FILENO, changes()[mouse_tracking].off);
    session.in_force[mouse_tracking] = 0;
    write_all(STDOUT_FILENO, "\x1b[5n");
    wait_for_status_report();
  }
  put_back(false, leave_alternate_screen);
  for (int index : {mouse_tracking, hidden_cursor, colours}) session.in_force[index] = 0;
  if (leave_alternate_screen) session.in_force[alternate_screen] = 0;
  session.raw_input = 0;
  session.mode_found = 0;
  session.decoder = {};
}

std::chrono::nanoseconds time_stopped() {
  arm();
  return foreground::time_stopped();
}

bool window_size(int& rows, int& columns, int descriptor) {
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

bool mouse_cell(cell& position) {
  if (!session.in_force[mouse_tracking]) {
    if (changes()[mouse_tracking].on.empty() || !output_is_terminal() || !start_raw_input()) {
      return false;
    }
    if (!write_change(mouse_tracking, changes()[mouse_tracking].on)) return false;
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

#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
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
#include <mutex>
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
#include "platform/posix/terminal_owner.h"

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

// Flags the signal handlers read: lock-free atomics, which are async-signal-safe.
using flag = std::atomic<int>;
static_assert(flag::is_always_lock_free);

// The last sequence written for a change, in two buffers so that a handler never reads one
// half-written. A sequence too long to keep is not set up again. Kept under the session's lock.
template <std::size_t size>
class kept_sequence {
 public:
  void keep(std::string_view sequence) {
    const int spare_index = 1 - current_.load(std::memory_order_relaxed);
    copy& spare = copies_[spare_index];
    const std::size_t kept = sequence.size() <= size ? sequence.size() : 0;
    if (kept > 0) std::memcpy(spare.bytes, sequence.data(), kept);
    spare.length.store(static_cast<int>(kept), std::memory_order_relaxed);
    current_.store(spare_index, std::memory_order_release);
  }
  std::string_view get() const {  // async-signal-safe
    const copy& now = copies_[current_.load(std::memory_order_acquire)];
    return {now.bytes, static_cast<std::size_t>(now.length.load(std::memory_order_relaxed))};
  }

 private:
  struct copy {
    char bytes[size] = {};
    flag length{0};
  };
  copy copies_[2];
  flag current_{0};
};

// The session's state, one for the process as the terminal is. The signal handlers read it
// without the lock: each flag is set only after what it guards is in place.
struct session_state {
  std::recursive_mutex lock;  // around everything below but the flags
  flag in_force[change_count] = {};
  flag made[change_count] = {};  // in force at some time
  flag raw_input{0};
  // A multiplexer, until asked whether it shows the alternate screen, is drawn on in place (see
  // settle_alternate_screen); set before the first change.
  flag screen_in_doubt{0}, screen_in_place{0};
  flag mode_found{0};  // found_mode and raw_mode are set
  flag mode_ever_found{0};
  flag finished{0};  // put back for good: nothing is changed any more
  termios found_mode{}, raw_mode{};
  kept_sequence<64> attribute;
  kept_sequence<512> title_text;
  // The size asked for, and the size the terminal said it had before; asked once.
  kept_sequence<32> size, found_size;
  bool size_asked = false;
  bool armed = false;
  // The full-screen guards of every copy of the library (see terminal_owner.h) whose outermost
  // guard lives.
  int full_screen_users = 0;
  // A terminal has no input mode of its own: the mode a program sets is only remembered.
  std::atomic<unsigned long> input_mode{fresh_input_mode};
  input_decoder decoder;
};
session_state session;

using session_lock = std::lock_guard<std::recursive_mutex>;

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

// The changes that a terminal takes put back twice as once: all but the counted ones, the
// alternate screen and the title stack, and the size.
bool put_back_twice_as_once(int index) {
  return index == mouse_tracking || index == hidden_cursor || index == colours;
}

// Where the terminal is written and its input mode set.
struct terminal_descriptors {
  int output = STDOUT_FILENO, input = STDIN_FILENO;
};

// Async-signal-safe. Puts back the changes in force; the title and the size only at the end.
// Behind, the terminal is another job's, and they are not set up: they were put back when the
// job stopped. Ending by a signal, while another thread may be putting some back itself, every
// change made that can be put back twice is.
void put_back(bool at_the_end, bool alternate_screen_too, terminal_descriptors terminal = {},
              bool ending = false) {
  if (!foreground::in_front()) return;
  for (int index = 0; index < change_count; ++index) {
    const bool changed =
        session.in_force[index] || (ending && put_back_twice_as_once(index) && session.made[index]);
    if (((index == title || index == text_area_size) && !at_the_end) ||
        (index == alternate_screen && !alternate_screen_too) || !changed) {
      continue;
    }
    write_all(terminal.output,
              index == text_area_size ? session.found_size.get() : change_of(index).off);
  }
  // TCSAFLUSH also drops mouse reports still waiting, which the shell would read as keys.
  if ((session.raw_input && session.mode_found) || (ending && session.mode_ever_found)) {
    tcsetattr(terminal.input, TCSAFLUSH, &session.found_mode);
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
    session.mode_ever_found = 1;
  }
  return tcsetattr(STDIN_FILENO, TCSANOW, &session.raw_mode) == 0;
}

// Async-signal-safe.
void set_up_again() {
  if (session.finished) return;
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

bool handled_by(int signal, void (*handler)(int)) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == handler;
}

// Async-signal-safe. The descriptor is the null device from now on, so that nothing another
// thread still does there (a line it ends, flushing what it drew; the raw input mode it sets)
// comes after the restore; gives a descriptor of the terminal for the restore. One that is no
// terminal is kept.
int take_from_other_threads(int descriptor) {
  if (isatty(descriptor) != 1) return descriptor;
  const int terminal = dup(descriptor);
  const int null_device = open("/dev/null", O_RDWR);
  const bool taken = terminal >= 0 && null_device >= 0 && dup2(null_device, descriptor) >= 0;
  if (null_device >= 0) close(null_device);
  if (taken) return terminal;
  if (terminal >= 0) close(terminal);
  return descriptor;
}

void on_restoring_signal(int signal) {
  const int saved_errno = errno;
  if (signal == SIGTSTP) {
    put_back_everything();
    foreground::stopping();
  } else {
    // Ending: nothing is changed after the restore, whatever other threads draw meanwhile.
    session.finished = 1;
    foreground::in_front();  // looked at on standard output, before it is the null device
    put_back(true, true,
             {take_from_other_threads(STDOUT_FILENO), take_from_other_threads(STDIN_FILENO)}, true);
  }
  // The signal takes its default course: once the handler returns, or, ending the program, at
  // once, unblocked here, so that no other thread draws after the restore.
  set_handler(signal, SIG_DFL);
  raise(signal);
  if (signal != SIGTSTP) {
    sigset_t this_one;
    sigemptyset(&this_one);
    sigaddset(&this_one, signal);
    pthread_sigmask(SIG_UNBLOCK, &this_one, nullptr);
  }
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  if (handled_by(SIGTSTP, SIG_DFL)) set_handler(SIGTSTP, on_restoring_signal);
  // Continued in the background, the terminal is not ours to change: it is set up when the job
  // comes to the front, by the SIGCONT of fg or at the next look.
  if (foreground::continuing()) set_up_again();
  errno = saved_errno;
}

// The SIGSEGV of a stack overflow has no stack left to run its handler on: it gets this one,
// unless the program set up its own. It serves the thread that first changed the terminal.
char alternate_stack[64 * 1024];

void use_alternate_stack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  stack_t ours{};
  ours.ss_sp = alternate_stack;
  ours.ss_size = sizeof alternate_stack;
  sigaltstack(&ours, nullptr);
}

// Once the terminal is put back for good, the handlers and the stack are given up: a copy of
// the library in a plug-in may be unloaded next, and they with it.
void disarm() {
  for (int signal : restoring_signals) {
    if (handled_by(signal, on_restoring_signal)) set_handler(signal, SIG_DFL);
  }
  if (handled_by(SIGCONT, on_continue)) set_handler(SIGCONT, SIG_DFL);
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == alternate_stack &&
      !(current.ss_flags & SS_ONSTACK)) {
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
  }
}

owner_record* own_record = nullptr;  // set by calls() below, when this copy owns the terminal

void put_back_at_exit() {
  flush_output();
  const session_lock held(session.lock);
  put_back_everything();
  session.finished = 1;
  if (own_record) own_record->open.store(false, std::memory_order_release);
  disarm();
  give_back_line_ends();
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
    if (handled_by(signal, SIG_DFL)) set_handler(signal, on_restoring_signal);
  }
  if (handled_by(SIGCONT, SIG_DFL)) set_handler(SIGCONT, on_continue);
}

bool write_control_here(std::string_view sequence) {
  if (session.finished || !output_is_terminal() || !foreground::in_front()) return false;
  return static_cast<bool>(std::cout.write(sequence.data(), std::ssize(sequence)));
}

// Marks the change in force, then writes its sequence (on, unless given another).
bool write_change(change_index index, std::string_view sequence) {
  if (session.finished || !output_is_terminal() || sequence.empty()) return false;
  arm();
  session.in_force[index] = 1;
  session.made[index] = 1;
  return write_control_here(sequence);
}

// Raw input from now on; behind, from when the job comes to the front.
bool start_raw_input() {
  if (session.raw_input) return true;
  if (session.finished || !input_is_terminal()) return false;
  arm();
  session.raw_input = 1;
  if (!foreground::in_front() || apply_raw_input()) return true;
  session.raw_input = 0;
  return false;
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

bool in_front_here() {
  if (foreground::look()) set_up_again();
  if (session.screen_in_doubt && session.in_force[alternate_screen]) settle_alternate_screen();
  return foreground::in_front();
}

// Reads whatever standard input holds, without waiting and without sending what was written:
// a program polling many times a frame sends its frame once, when it flushes or waits. Behind,
// nothing is read, since a read from the terminal would stop the job.
void read_waiting_input() {
  if (!session.raw_input || !in_front_here()) return;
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

bool use_alternate_screen() {
  if (session.in_force[alternate_screen]) return true;
  if (session.finished || !output_is_terminal()) return false;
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

void end_use_here(bool leave_alternate_screen) {
  if (session.finished) return;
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

std::string_view view(byte_view bytes) {
  return {bytes.data, bytes.size};
}

// This copy's calls, each under the session's lock but write_control.
const session_calls own_calls = {
    .in_front =
        [] {
          const session_lock held(session.lock);
          return in_front_here();
        },
    .take_redraw = [] { return foreground::take_redraw(); },
    .time_stopped =
        [] {
          const session_lock held(session.lock);
          arm();
          return static_cast<long long>(foreground::time_stopped().count());
        },
    .read_input_mode = [] { return session.input_mode.load(); },
    .write_input_mode = [](unsigned long mode) { session.input_mode = mode; },
    .write_control = [](byte_view sequence) { return write_control_here(view(sequence)); },
    .write_attribute =
        [](byte_view sequence) {
          if (sequence.size == 0 || !output_is_terminal()) return false;
          reset_colours_at_line_ends();
          const session_lock held(session.lock);
          attribute_given();
          session.attribute.keep(view(sequence));
          return write_change(colours, view(sequence));
        },
    .attribute_in_force = [](char* into, std::size_t room) -> std::size_t {
      const session_lock held(session.lock);
      const std::string_view sequence =
          session.in_force[colours] ? session.attribute.get() : std::string_view{};
      if (sequence.empty() || sequence.size() > room) return 0;
      std::memcpy(into, sequence.data(), sequence.size());
      return sequence.size();
    },
    .write_cursor_visibility =
        [](bool visible) {
          const std::string_view off = changes()[hidden_cursor].off;
          if (changes()[hidden_cursor].on.empty()) return false;
          const session_lock held(session.lock);
          if (visible) {
            session.in_force[hidden_cursor] = 0;
            return write_control_here(off);
          }
          return write_change(hidden_cursor, changes()[hidden_cursor].on);
        },
    .write_title =
        [](byte_view sequence) {
          if (!output_is_terminal() || !terminal_description().title) return false;
          const session_lock held(session.lock);
          if (!session.in_force[title]) write_change(title, changes()[title].on);
          session.title_text.keep(posix::in_terminal_character_set(view(sequence)));
          return write_control_here(view(sequence));
        },
    .erase_line =
        [] {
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
          const session_lock held(session.lock);
          if (session.in_force[colours]) sequence += session.attribute.get();
          return write_control_here(sequence);
        },
    .resize =
        [](int rows, int columns) {
          if (!output_is_terminal() || !terminal_description().window_operations) return false;
          const session_lock held(session.lock);
          if (!foreground::in_front()) return false;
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
        },
    .enter_full_screen =
        [] {
          const session_lock held(session.lock);
          ++session.full_screen_users;
          return use_alternate_screen();
        },
    .leave_full_screen =
        [] {
          const session_lock held(session.lock);
          if (session.full_screen_users > 0 && --session.full_screen_users == 0) {
            end_use_here(true);
          }
        },
    .end_use =
        [] {
          const session_lock held(session.lock);
          end_use_here(false);
        },
    .mouse_cell =
        [](cell* position) {
          const session_lock held(session.lock);
          if (!session.in_force[mouse_tracking]) {
            if (changes()[mouse_tracking].on.empty() || !output_is_terminal() ||
                !start_raw_input()) {
              return false;
            }
            if (!write_change(mouse_tracking, changes()[mouse_tracking].on)) return false;
          }
          read_waiting_input();
          return session.decoder.mouse(*position);
        },
    .key_down =
        [](int virtual_key) {
          const session_lock held(session.lock);
          if (!start_raw_input()) return false;
          read_waiting_input();
          return session.decoder.take(virtual_key);
        },
};

// The calls of the copy that owns the terminal, its own once it has put the terminal back for
// good, or where another copy's cannot be used: then this copy's session changes nothing.
const session_calls& calls() {
  static owner_record* const owner = [] {
    owner_record* found = terminal_owner(own_calls);
    if (found && found->calls.in_front == own_calls.in_front) own_record = found;
    return found;
  }();
  if (owner && owner->open.load(std::memory_order_acquire)) return owner->calls;
  session.finished = 1;
  return own_calls;
}

byte_view bytes(std::string_view text) {
  return {text.data(), text.size()};
}

// Where standard output is a terminal from the start, the copy of the library that starts
// first (the program's, before any plug-in's) owns it from before main, and puts its reset of
// the colours at line ends in front of the streams then, while no other thread writes through
// them: a stream's buffer changed under a thread writing is a race (see colours.h).
[[maybe_unused]] const bool owned_before_main =
    isatty(STDOUT_FILENO) == 1 && (calls(), own_record) && (reset_colours_at_line_ends(), true);

}  // namespace

bool input_is_terminal() {
  return isatty(STDIN_FILENO) == 1;
}

bool in_front() {
  return calls().in_front();
}

bool take_redraw() {
  return calls().take_redraw();
}

bool write_control(std::string_view sequence) {
  return calls().write_control(bytes(sequence));
}

void flush_output() {
  std::cout.flush();
  std::fflush(stdout);
}

unsigned long read_input_mode() {
  return calls().read_input_mode();
}

void write_input_mode(unsigned long mode) {
  calls().write_input_mode(mode);
}

bool write_attribute(std::string_view sequence) {
  return calls().write_attribute(bytes(sequence));
}

std::string attribute_in_force() {
  char sequence[64];
  return {sequence, calls().attribute_in_force(sequence, sizeof sequence)};
}

bool write_cursor_visibility(bool visible) {
  return calls().write_cursor_visibility(visible);
}

bool write_title(std::string_view sequence) {
  return calls().write_title(bytes(sequence));
}

bool erase_line() {
  return calls().erase_line();
}

bool resize(int rows, int columns) {
  return calls().resize(rows, columns);
}

bool enter_full_screen() {
  return calls().enter_full_screen();
}

void leave_full_screen() {
  calls().leave_full_screen();
}

void end_use() {
  calls().end_use();
}

std::chrono::nanoseconds time_stopped() {
  return std::chrono::nanoseconds(calls().time_stopped());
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
  return calls().mouse_cell(&position);
}

bool key_down(int virtual_key) {
  return calls().key_down(virtual_key);
}

}  // namespace gongjv::platform::terminal

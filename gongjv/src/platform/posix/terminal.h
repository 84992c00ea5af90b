// The terminal session of a POSIX program: the control sequences the library writes, the input
// it reads from the terminal, and what it has changed there. Whatever it changed (mouse
// tracking, the input mode, a hidden cursor, colours) is put back at normal exit, on SIGINT,
// SIGTERM, SIGHUP and SIGTSTP, and on the crashes SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE and
// SIGQUIT, and set up again after SIGCONT, so that no shell is left broken.
//
// The state found and changed is held under one lock, taken by each call below but never around
// the writing of a sequence, so that a program that breaks the one-thread rule of the console
// functions garbles a frame at worst: the restore puts back what was found whatever the threads
// did. After the restore at exit nothing more is changed. The session is one for the process, as
// the terminal is: a second copy of the library makes these calls through the first one's (see
// terminal_owner.h).
#pragma once

#include <chrono>
#include <string_view>

#include "platform/terminal_input.h"

namespace gongjv::platform::terminal {

bool input_is_terminal();

// The input mode a program set, remembered while standard input is a terminal.
unsigned long read_input_mode();
void write_input_mode(unsigned long mode);

// Whether the program's job is in front on its terminal, looked at now (see foreground.h); coming
// to the front, what the session changed is set up again.
bool in_front();

// True once after a redraw became owed (see foreground.h).
bool take_redraw();

// Writes a control sequence to standard output through std::cout, after everything written
// before it there or through stdio; it is sent with them (see flush_output). Writes nothing and
// fails when standard output is not a terminal, or while the job is behind.
bool write_control(std::string_view sequence);

// Sends what std::cout and stdio hold. Called before a wait for input and at exit; the program
// sends the rest when it flushes.
void flush_output();

// The same for the sequences that change the terminal's state: they are remembered, put back
// and set up again.
bool write_attribute(std::string_view sequence);  // empty: the terminal has no attributes
bool write_cursor_visibility(bool visible);
bool write_title(std::string_view sequence);  // the title found is kept on the title stack

// The alternate screen for a full-screen guard, counted: the first guard takes it, the last
// gives it back with end_use.
bool enter_full_screen();
void leave_full_screen();

// Asks a terminal with window operations for its size, once, and then changes it; fails and
// changes nothing when it did not answer. The size found is put back at the end.
bool resize(int rows, int columns);

// The sequence of the attribute last written, while it is in force; empty otherwise.
std::string attribute_in_force();

// Carriage return, then the line erased in the default colours, the attribute kept in force; on
// a terminal that cannot erase a line (TERM=dumb), blanks up to a cell short of its width, then
// carriage return again. Fails, writing nothing, where neither can be done.
bool erase_line();

// Puts back mouse tracking, the input mode, the cursor and the colours; each is set up again by
// its next use.
void end_use();

// The time the job stood stopped (see foreground.h); the first call sets up the handlers that
// see the stops.
std::chrono::nanoseconds time_stopped();

// The size of the terminal of standard output (or of another descriptor); fails when it is not
// a terminal or has no size.
bool window_size(int& rows, int& columns, int descriptor = 1);

// The cell of the last mouse report. The first call switches on any-motion tracking in SGR
// format; every call reads the input waiting on standard input and fails while no report has
// come.
bool mouse_cell(cell& position);

// Whether the key with this Windows virtual-key code is down, from the input waiting on
// standard input and what was read before (see input_decoder::take).
bool key_down(int virtual_key);

}  // namespace gongjv::platform::terminal

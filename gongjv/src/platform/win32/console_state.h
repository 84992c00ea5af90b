// What the library changed on the Windows console, to put it back when the program ends, on
// Ctrl-C, Ctrl-Break and when the console closes; and the one lock around the library's console
// output. The restore takes the lock and keeps it until the process is gone, so that no draw can
// land after the console was put back: another thread waits for ever, and the thread that put
// it back (exiting) draws nothing more.
#pragma once

#include <windows.h>

namespace gongjv::platform {

class console_output_lock {
 public:
  console_output_lock();
  ~console_output_lock();
  console_output_lock(const console_output_lock&) = delete;
  console_output_lock& operator=(const console_output_lock&) = delete;

  // False once the console was put back: nothing may be drawn any more.
  bool open() const;
};

// Each records the state as found, the first time only, before the library changes it.
void save_text_attribute(HANDLE output);
void save_cursor_info(HANDLE output);
void save_input_mode(HANDLE input);
void save_title();
void save_console_size(HANDLE output);

// Gives the screen buffer of output the size buffer and shows window of it, in the order the
// console takes them whether it grows or shrinks. False when either was refused.
bool resize_console(HANDLE output, COORD buffer, SMALL_RECT window);

// Key presses the program polled stay in the console's input as events; they were meant for
// the program, so they are dropped at the end rather than handed to the shell.
void note_keys_polled(HANDLE input);

// Puts back what was saved, as at the end, but the program goes on: later changes are saved
// afresh.
void give_back_console();

}  // namespace gongjv::platform

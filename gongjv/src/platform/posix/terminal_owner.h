// The one owner of the terminal in a process, however many copies of the library it holds (a
// program linked with the static library and a plug-in it loads, linked with another): the first
// copy to use the terminal owns its state and its restore, and every other copy makes its calls
// through the owner's. The owner is found through the environment variable GONGJV_CONSOLE_OWNER,
// which holds the process's id, the address of the owner's calls and a token of the program
// image; a variable inherited from another process names another id, one left by the image that
// an exec replaced another token, and either is replaced.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/terminal_input.h"

namespace gongjv::platform::terminal {

// Plain bytes, since copies built by other compilers or standard libraries share these calls.
struct byte_view {
  const char* data;
  std::size_t size;
};

// The session's calls as one copy makes them (see terminal.h).
struct session_calls {
  bool (*in_front)();
  bool (*take_redraw)();
  long long (*time_stopped)();
  unsigned long (*read_input_mode)();
  void (*write_input_mode)(unsigned long mode);
  bool (*write_control)(byte_view sequence);
  bool (*write_attribute)(byte_view sequence);
  std::size_t (*attribute_in_force)(char* into, std::size_t room);  // the length copied
  bool (*write_cursor_visibility)(bool visible);
  bool (*write_title)(byte_view sequence);
  bool (*erase_line)();
  bool (*resize)(int rows, int columns);
  bool (*enter_full_screen)();
  void (*leave_full_screen)();
  void (*end_use)();
  bool (*mouse_cell)(cell* position);
  bool (*key_down)(int virtual_key);
};

// What the owner publishes. Its layout is fixed by the number in front: a copy that finds
// another number or size cannot use the owner's calls.
struct owner_record {
  static constexpr std::uint32_t this_layout = 1;
  std::uint32_t layout = this_layout;
  std::uint32_t size = sizeof(owner_record);
  // Cleared once the owner has put the terminal back for good (at exit, or when its copy is
  // unloaded): then no copy changes anything more. The record itself is never freed, so that
  // this can still be read.
  std::atomic<bool> open{true};
  session_calls calls;
};

// The owner's record, found at the first call: own's calls, published, when this copy is the
// first; another copy's otherwise. Null when another copy owns the terminal with a record of
// another layout, which is said once: then this copy changes nothing on the terminal.
owner_record* terminal_owner(const session_calls& own);

}  // namespace gongjv::platform::terminal

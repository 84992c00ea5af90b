// The jami command's encrypt and decrypt: the file functions, except that bytes a terminal would
// act on rather than show are kept off one unless the user forces them there (decode keeps to
// the same rule, in command_streams.h).
#pragma once

#include <cstddef>
#include <string>

namespace gongjv::detail {

enum class file_command_outcome {
  done,
  failed,             // told on standard error, as jami::encryptFile and decryptFile tell it
  kept_off_terminal,  // the output is a terminal and the bytes are not for one; nothing written
};

// An envelope is never text: an output that is a terminal is refused, unless forced. A standard
// stream is looked at before the input is read, so that nothing is read (or typed) in vain; a
// device named otherwise when it is opened.
file_command_outcome encrypt_file_for_command(const std::string& input_path,
                                              const std::string& output_path, bool force);

// The plain content goes to a terminal only when it holds no terminal control (see
// holds_terminal_controls), unless forced.
file_command_outcome decrypt_file_for_command(const std::string& input_path,
                                              const std::string& output_path, bool force);

// Whether bytes hold a control that a terminal acts on: a C0 control other than tab, line feed
// and carriage return (escape, backspace, bell among them), delete (0x7F), or a C1 control
// U+0080 to U+009F in UTF-8 (C2 80 to C2 9F), the set a title is cleaned of.
bool holds_terminal_controls(const unsigned char* bytes, std::size_t count) noexcept;

}  // namespace gongjv::detail

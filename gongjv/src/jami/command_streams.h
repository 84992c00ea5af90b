// The jami command's encode and decode, standard input to standard output. The text is held
// once: peak memory is about its size plus a few MiB, however it arrives.
#pragma once

#include <string>

namespace gongjv::detail {

enum class stream_outcome {
  done,
  empty_input,   // encode: the empty text's hex form, 05, decodes to nothing
  not_hex_form,  // decode: not the hex form of an envelope that opens
  cannot_read,
  cannot_write,
  out_of_memory,      // the text does not fit in the memory the process may have
  kept_off_terminal,  // decode: standard output is a terminal and the text holds controls
};

// Standard input's envelope, in hex and a line end, on standard output. detail tells more of a
// failure: the system's reason when standard input cannot be read or standard output written;
// out of memory, the limit the text passed (see memory_bound_text), or nothing when the system
// refused memory below it.
stream_outcome encode_standard_input(std::string& detail) noexcept;

// The hex form on standard input (one line end, LF or CR LF, may follow it) to the plain text
// on standard output. Nothing is written unless the whole input is such a form and it opens,
// nor, unless forced, to a terminal a text holding terminal controls (see
// holds_terminal_controls in command_files.h).
stream_outcome decode_standard_input(std::string& detail, bool force) noexcept;

}  // namespace gongjv::detail

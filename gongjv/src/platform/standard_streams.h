// Standard input and output as files of the seam, read with read_some and written with
// write_all: nothing of the C library buffers between, so one end-of-input typed at a terminal
// ends the reading. Real on every build (posix_standard_streams.cpp,
// win32_standard_streams.cpp).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace gongjv::platform {

file standard_input();
file standard_output();

// The bytes left to read in f from where it stands, when it is a regular file; false for a
// pipe, a terminal or a device, whose length only reading tells.
bool bytes_left(file f, std::uint64_t& count);

}  // namespace gongjv::platform

// What is typed at a Windows console: read as UTF-16 (ReadConsoleW) and converted to the code
// page the program holds its text in, so that it is what the person typed whatever the console's
// own code page. Standard input read through std::cin and through the file functions share it.
#pragma once

#include <windows.h>

#include <cstddef>

namespace gongjv::platform {

// Puts std::cin on typed text; done once, with the routing of the text written (text_output.h).
void route_typed_text();

bool is_console_input(HANDLE handle);

struct typed_read {
  std::size_t count = 0;  // 0 at the end of typed input
  DWORD error = ERROR_SUCCESS;
};

// Up to count bytes of what is left of the line typed last, or of the next line. Ctrl-Z at the
// start of a line, then Enter, ends typed input, as Windows programs take it; the rest of that
// line is dropped. The console's line end CR LF is kept when keep_carriage_return says so (a
// binary read); otherwise it becomes LF, as a text-mode read of the C runtime gives it.
typed_read read_typed_text(HANDLE console, char* into, std::size_t count,
                           bool keep_carriage_return);

}  // namespace gongjv::platform

// The size a terminal says its text area has, asked as xterm is asked (ESC [ 18 t, answered
// ESC [ 8 ; rows ; columns t), so that a size changed can be put back.
#pragma once

namespace gongjv::platform::terminal {

// Sends the question and waits a moment for the answer on standard input, which is read
// without echo meanwhile. Fails when standard input or output is not a terminal, when input is
// waiting already (typed ahead: it is left for the program), or when nothing answers in time;
// what else arrives while it waits is read and dropped.
bool ask_text_area_size(int& rows, int& columns);

}  // namespace gongjv::platform::terminal

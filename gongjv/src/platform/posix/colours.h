// The Windows console's text attributes on a terminal, in the terminal's own sequences.
#pragma once

#include <string>

namespace gongjv::platform::terminal {

// The sequence that gives text the attribute's look: its colours, with the Windows console's
// normal colours (background 0, text 7 and 15) as the terminal's own default colours, so that
// text reads right on light and dark themes alike; bright white also bold. Without colours (none
// described, or NO_COLOR), a background other than the normal one is shown in reverse video, or
// bold or underlined where the terminal lacks it. Only what the terminal's description offers;
// empty when it offers nothing.
std::string attribute_sequence(unsigned short attribute);

// From the first colour on, every line end written to a terminal through std::cout, std::cerr
// or std::clog comes after the attributes are reset, and the attribute is given again before
// the next text, so that no line is filled with a colour when the screen scrolls.
void reset_colours_at_line_ends();

// The streams' own buffers given back, where nothing was put in front of the library's since:
// at the end, when this copy of the library may be unloaded next.
void give_back_line_ends();

// The attribute has been written again: nothing is owed from a line end.
void attribute_given();

}  // namespace gongjv::platform::terminal

// Whether a terminal multiplexer shows the alternate screen its terminfo entry offers: GNU
// screen does only with altscreen on (off is its default), tmux unless its alternate-screen
// option is off, and neither says which. Asked by what the switch does to the cursor: entering
// the alternate screen saves the cursor's place, and leaving it puts the cursor back there; a
// multiplexer that ignores the switch leaves the cursor where it was moved meanwhile. The
// question moves it twice, to the first cell and to the second row's second, so that one of
// the two differs from where the cursor stood; nothing is written on either screen, and the
// cursor ends where it stood.
#pragma once

#include <string_view>

namespace gongjv::platform::posix {

// enter and leave are the entry's sequences. Asked once, at the first call (see ask_positions);
// false when the terminal could not be asked or did not answer in a short time (200 ms), since
// drawing on the one screen and clearing it after is right on either.
bool alternate_screen_shown(std::string_view enter, std::string_view leave);

}  // namespace gongjv::platform::posix

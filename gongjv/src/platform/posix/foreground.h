// Whether the program's job is the one in front on its terminal, as job control moves it there
// and away: the terminal session changes and draws on the terminal only while it is, sets its
// changes up again when the job comes back, and owes the program a redraw then. Also how long
// the job stood stopped, for rates that count running time alone.
#pragma once

#include <chrono>

namespace gongjv::platform::terminal::foreground {

// Whether the job was in front when last seen: looked at on the first call, then as look and
// the signal handlers below find it. Async-signal-safe after the first call. A terminal that is
// not the controlling one, or output that is no terminal, has no jobs: always in front.
bool in_front();

// Looks again; true when the job has come to the front since it was last seen behind, so that
// the session's changes are to be set up again. A redraw is owed from then on.
bool look();

// For the handlers of SIGTSTP and SIGCONT; async-signal-safe. stopping marks the job behind and
// the time it stops; continuing adds the time it stood stopped and says whether it is in front,
// when a redraw is owed.
void stopping();
bool continuing();

// True once after a redraw became owed.
bool take_redraw();

// The time stopped by SIGTSTP (Ctrl-Z) until SIGCONT, summed.
std::chrono::nanoseconds time_stopped();

}  // namespace gongjv::platform::terminal::foreground

#include "platform/posix/foreground.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace gongjv::platform::terminal::foreground {
namespace {

enum : sig_atomic_t { behind, in_front_now, not_seen };
volatile sig_atomic_t seen = not_seen;
volatile sig_atomic_t redraw_owed = 0;

// Nanoseconds of the monotonic clock; signal handlers change them, so they are lock-free atomics.
using nanoseconds_atomic = std::atomic<long long>;
static_assert(nanoseconds_atomic::is_always_lock_free);
constexpr long long not_stopped = -1;
nanoseconds_atomic stop_began{not_stopped};
nanoseconds_atomic stopped_for{0};

long long monotonic_now() {  // async-signal-safe
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool owns_terminal() {  // async-signal-safe
  const int saved_errno = errno;
  // The terminal is standard output's, or standard error's where a program's output goes to a
  // file and its progress to the terminal.
  pid_t owner = tcgetpgrp(STDOUT_FILENO);
  if (owner == -1 && errno == ENOTTY) owner = tcgetpgrp(STDERR_FILENO);
  const bool owns = owner == -1 ? errno == ENOTTY : owner == getpgrp();
  errno = saved_errno;
  return owns;
}

}  // namespace

bool in_front() {
  if (seen == not_seen) seen = owns_terminal() ? in_front_now : behind;
  return seen == in_front_now;
}

bool look() {
  const bool was_behind = seen == behind;
  const bool now = owns_terminal();
  seen = now ? in_front_now : behind;
  if (!(was_behind && now)) return false;
  redraw_owed = 1;
  return true;
}

void stopping() {
  stop_began = monotonic_now();
  seen = behind;
}

bool continuing() {
  if (const long long began = stop_began.exchange(not_stopped); began != not_stopped) {
    stopped_for += monotonic_now() - began;
  }
  const bool now = owns_terminal();
  seen = now ? in_front_now : behind;
  if (now) redraw_owed = 1;
  return now;
}

bool take_redraw() {
  if (!redraw_owed) return false;
  redraw_owed = 0;
  return true;
}

std::chrono::nanoseconds time_stopped() {
  return std::chrono::nanoseconds(stopped_for.load());
}

}  // namespace gongjv::platform::terminal::foreground

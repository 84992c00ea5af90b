#include "platform/posix/foreground.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace gongjv::platform::terminal::foreground {
namespace {

// Lock-free atomics, since the signal handlers and any thread change them.
enum : int { behind, in_front_now, not_seen };
std::atomic<int> seen{not_seen};
std::atomic<bool> redraw_owed{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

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
  if (seen == not_seen) {
    int unseen = not_seen;
    seen.compare_exchange_strong(unseen, owns_terminal() ? in_front_now : behind);
  }
  return seen == in_front_now;
}

bool look() {
  const bool now = owns_terminal();
  const bool was_behind = seen.exchange(now ? in_front_now : behind) == behind;
  if (!(was_behind && now)) return false;
  redraw_owed = true;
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
  if (now) redraw_owed = true;
  return now;
}

bool take_redraw() {
  return redraw_owed.exchange(false);
}

std::chrono::nanoseconds time_stopped() {
  return std::chrono::nanoseconds(stopped_for.load());
}

}  // namespace gongjv::platform::terminal::foreground

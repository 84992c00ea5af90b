#include "platform/posix/terminal_owner.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "messages.h"
#include "translation.h"

namespace gongjv::platform::terminal {
namespace {

constexpr const char* owner_variable = "GONGJV_CONSOLE_OWNER";

// The record the variable names in this process; null when it names none, or another
// process's (inherited through exec, or from before a fork that only the other side uses).
owner_record* published_record() {
  const char* text = std::getenv(owner_variable);
  long long process = 0;
  std::uintptr_t address = 0;
  if (!text || std::sscanf(text, "%lld %" SCNuPTR, &process, &address) != 2 ||
      process != static_cast<long long>(getpid()) || address == 0) {
    return nullptr;
  }
  return reinterpret_cast<owner_record*>(address);
}

}  // namespace

owner_record* terminal_owner(const session_calls& own) {
  if (owner_record* found = published_record()) {
    if (found->layout == owner_record::this_layout && found->size == sizeof(owner_record)) {
      return found;
    }
    detail::emit_message(
        detail::tr("gongjv: another copy of gongjv in this process, of another version, owns the "
                   "terminal; this one changes nothing there (link plug-ins with the shared "
                   "library)\n"));
    return nullptr;
  }
  auto record = std::make_unique<owner_record>();
  record->calls = own;
  const std::string text = std::to_string(getpid()) + ' ' +
                           std::to_string(reinterpret_cast<std::uintptr_t>(record.get()));
  setenv(owner_variable, text.c_str(), 1);
  return record.release();
}

}  // namespace gongjv::platform::terminal

#include "platform/posix/terminal_owner.h"

#include <unistd.h>

#ifdef __linux__
#include <sys/auxv.h>
#endif

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "messages.h"
#include "translation.h"

namespace gongjv::platform::terminal {
namespace {

constexpr const char* owner_variable = "GONGJV_CONSOLE_OWNER";

// What tells this program image from the one before an exec, which keeps the process's id and
// its environment but not the record: the random bytes the kernel gives each new image, where
// the system has them (Linux), in hex. Held in place, since the owner is looked for before main,
// where running out of memory could not be told.
struct image_token {
  char digits[33] = {};
  image_token() {
#ifdef __linux__
    if (const auto* random = reinterpret_cast<const unsigned char*>(getauxval(AT_RANDOM))) {
      constexpr char hex[] = "0123456789abcdef";
      for (int at = 0; at < 16; ++at) {
        digits[2 * at] = hex[random[at] >> 4];
        digits[2 * at + 1] = hex[random[at] & 0xF];
      }
    }
#endif
  }
};

// "PROCESS ADDRESS TOKEN". The address comes before the token, so that a copy that reads the
// first two alone still finds the record and judges its layout.
std::string owner_text(const owner_record* record) {
  return std::to_string(getpid()) + ' ' + std::to_string(reinterpret_cast<std::uintptr_t>(record)) +
         ' ' + image_token().digits;
}

// The record the variable names in this program image; null when it names none, or another
// process's (inherited from before a fork that only the other side uses) or another image's
// (the one before an exec): its address means nothing here.
owner_record* published_record() {
  const char* text = std::getenv(owner_variable);
  long long process = 0;
  std::uintptr_t address = 0;
  char token[40] = {};
  if (!text || std::sscanf(text, "%lld %" SCNuPTR " %39s", &process, &address, token) < 2 ||
      process != static_cast<long long>(getpid()) || address == 0 ||
      std::strcmp(token, image_token().digits) != 0) {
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
  setenv(owner_variable, owner_text(record.get()).c_str(), 1);
  return record.release();
}

}  // namespace gongjv::platform::terminal

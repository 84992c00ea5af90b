/*
 * Works out how many bytes a text may occupy and puts that bound into words. The platform's figure
 * comes first, raised by what the caller already holds, and the environment variable can only
 * lower it. The bound carries the name of whichever limit set it, which the message then shows in
 * brackets. text_memory asks once, at its first growth, and keeps the answer.
 */
#include "jami/text_memory.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "messages.h"
#include "translation.h"

namespace gongjv::detail {
namespace {

constexpr const char* limit_variable = "GONGJV_MEMORY_LIMIT";

// GONGJV_MEMORY_LIMIT in bytes: a whole number, with K, M, G or T for binary multiples.
std::optional<std::size_t> limit_asked(std::string_view text) {
  std::uint64_t number = 0;
  // Takes no sign or leading space, and a number too large for 64 bits counts as unreadable.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  int shift = 0;
  if (unit == "K" || unit == "k") {
    shift = 10;
  } else if (unit == "M") {
    shift = 20;
  } else if (unit == "G") {
    shift = 30;
  } else if (unit == "T") {
    shift = 40;
  } else if (!unit.empty()) {
    return std::nullopt;
  }
  // Compared before shifting, which would drop high bits. 512M passes and gives 512 << 20 =
  // 536870912; a saturated result never lowers the bound.
  if (number > (SIZE_MAX >> shift)) return SIZE_MAX;
  return static_cast<std::size_t>(number << shift);
}

}  // namespace

platform::memory_bound memory_allowed(std::size_t already_held) {
  auto bound = platform::memory_left();
  // The bound is for the whole text, so bytes already held count towards it: 100 held and 400 left
  // allow 500. If the sum would overflow, the bound stays as it is.
  if (bound.bytes <= SIZE_MAX - already_held) bound.bytes += already_held;
  if (const char* text = std::getenv(limit_variable); text && *text) {
    if (const auto asked = limit_asked(text)) {
      if (*asked < bound.bytes) bound = {*asked, limit_variable};
    } else {
      // A static's initializer runs once, even with several threads, so later calls stay silent.
      static const bool said =
          (emit_message(fill(tr("gongjv: %1$s=%2$s is not a size such as 512M; left out\n"),
                             {limit_variable, text})),
           true);
      static_cast<void>(said);
    }
  }
  return bound;
}

std::string memory_bound_text(const platform::memory_bound& bound) {
  constexpr std::size_t mebibyte = std::size_t{1} << 20;
  // The division rounds down, so one and a half mebibytes reads as 1 MiB; smaller bounds are given
  // in bytes and never show as 0 MiB.
  const std::string amount =
      bound.bytes >= mebibyte
          ? fill(tr("%s MiB"), {std::to_string(bound.bytes / mebibyte)})
          : fill(tr_plural("%s byte", "%s bytes", bound.bytes), {std::to_string(bound.bytes)});
  // The limit's name, as the platform gives it (marked there), or the variable's.
  if (bound.set_by) return fill(tr("%1$s (%2$s)"), {amount, tr(bound.set_by)});
  return amount;
}

}  // namespace gongjv::detail

/*
 * Picks the message catalog to use and hands out text from it. The first request selects a catalog
 * by the system's preferred languages, and set_message_language replaces that selection later.
 * Lookups read the selection through atomics and take the mutex only while nothing has been
 * chosen; a null catalog means that the English passed in is used. The tr functions fetch a text,
 * and fill puts values into its placeholders.
 */
#include "translation.h"

#include <atomic>
#include <gongjv>
#include <mutex>

#include "catalog.h"
#include "choice.h"
#include "message_catalogs.h"  // made at build time from po/*.po
#include "platform/languages.h"

namespace gongjv {
namespace {

struct loaded_catalog {
  std::string_view language;
  detail::catalog messages;
};

// The vector does not change once built, so choose can keep a pointer to one of its elements in
// in_use.
const std::vector<loaded_catalog>& catalogs() {
  static const std::vector<loaded_catalog> all = [] {
    std::vector<loaded_catalog> loaded;
    for (const auto& embedded : detail::embedded_catalogs) {
      loaded.push_back(
          {embedded.language,
           detail::catalog({reinterpret_cast<const char*>(embedded.bytes), embedded.size})});
    }
    return loaded;
  }();
  return all;
}

// The catalog in use, none for English; chosen at the first message, or when a caller says.
struct language_choice {
  std::mutex lock;
  std::atomic<bool> made{false};
  std::atomic<const loaded_catalog*> in_use{nullptr};
};

language_choice& choice() {
  static language_choice the_choice;
  return the_choice;
}

// Both callers hold the choice's lock. made is set last, so a thread that reads it as true without
// the lock finds in_use already stored.
void choose(const std::vector<std::string>& names) {
  const std::string language = detail::chosen_language(names);
  const loaded_catalog* found = nullptr;
  for (const auto& loaded : catalogs()) {
    if (loaded.language == language) found = &loaded;
  }
  choice().in_use.store(found);
  platform::ask_system_reasons_in(language);
  choice().made.store(true);
}

const detail::catalog* in_use() {
  auto& made = choice();
  if (!made.made.load()) {
    std::lock_guard<std::mutex> hold(made.lock);
    // Asked again under the lock, since another thread may have made the choice while this one
    // waited.
    if (!made.made.load()) choose(platform::preferred_languages());
  }
  const loaded_catalog* loaded = made.in_use.load();
  return loaded ? &loaded->messages : nullptr;
}

// Chosen as the program starts too, so that the system's reasons, which Windows is asked for in
// the language chosen, agree with a message that comes after them.
[[maybe_unused]] const bool chosen_at_start = (in_use(), true);

}  // namespace

void set_message_language(std::string_view languages) {
  std::lock_guard<std::mutex> hold(choice().lock);
  if (languages.empty()) {
    choose(platform::preferred_languages());
    return;
  }
  std::vector<std::string> names;
  // "zh_TW:en" becomes "zh_TW" and "en", tried in that order; an empty piece, as after the colon
  // in "fr:", matches no catalog and is passed over.
  while (true) {
    const auto colon = languages.find(':');
    names.emplace_back(languages.substr(0, colon));
    if (colon == languages.npos) break;
    languages.remove_prefix(colon + 1);
  }
  choose(names);
}

std::string message_language() {
  const loaded_catalog* loaded = (in_use(), choice().in_use.load());
  return loaded ? std::string(loaded->language) : "en";
}

namespace detail {

// The result points into the embedded catalog or is english itself, so the caller has nothing to
// free.
const char* tr(const char* english) {
  const catalog* messages = in_use();
  if (!messages) return english;
  const std::string_view found = messages->find(english);
  return found.empty() ? english : found.data();
}

const char* tr_plural(const char* one, const char* more, unsigned long long count) {
  const catalog* messages = in_use();
  const std::string_view found = messages ? messages->find(one) : std::string_view();
  if (found.empty()) return count == 1 ? one : more;
  // Each form ends with a NUL byte in the catalog.
  return plural_form_of(found, messages->plural_form(count)).data();
}

std::string tr_text(const char* english) {
  return platform::utf8_as_program_text(tr(english));
}

std::string tr_text_plural(const char* one, const char* more, unsigned long long count) {
  return platform::utf8_as_program_text(tr_plural(one, more, count));
}

std::string tr_reason(const std::string& english) {
  const catalog* messages = in_use();
  const std::string_view found = messages ? messages->find(english) : std::string_view();
  return found.empty() ? english : std::string(found);
}

// An untranslated reason goes back byte for byte, whereas tr_text converts even the English it
// falls back on.
std::string tr_text_reason(const std::string& english) {
  const catalog* messages = in_use();
  if (!messages) return english;
  const std::string_view found = messages->find(english);
  return found.empty() ? english : platform::utf8_as_program_text(std::string(found));
}

// The pattern "%2$s: %1$s" with the values "a" and "b" gives "b: a". Numbered placeholders leave
// next alone, a plain %s advances it, and a placeholder without a value adds nothing. Values are
// not scanned again, so a '%' inside one is kept.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string filled;
  std::size_t next = 0;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] != '%' || at + 1 == pattern.size()) {
      filled += pattern[at];
      continue;
    }
    std::size_t end = at + 1, position = 0;
    while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9') {
      position = position * 10 + static_cast<std::size_t>(pattern[end++] - '0');
    }
    if (end > at + 1 && end + 1 < pattern.size() && pattern[end] == '$' &&
        pattern[end + 1] == 's' && position >= 1) {
      if (position <= values.size()) filled += values.begin()[position - 1];
      at = end + 1;
    } else if (pattern[at + 1] == 's') {
      if (next < values.size()) filled += values.begin()[next];
      ++next;
      ++at;
    } else if (pattern[at + 1] == '%') {
      filled += '%';
      ++at;
    } else {
      // Only the '%' is copied here and the next pass copies what follows, so "%d" comes through
      // unchanged.
      filled += '%';
    }
  }
  return filled;
}

}  // namespace detail
}  // namespace gongjv

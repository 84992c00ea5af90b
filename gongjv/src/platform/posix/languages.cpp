#include "platform/languages.h"

#include <cstdlib>
#include <string_view>

namespace gongjv::platform {
namespace {

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::vector<std::string> preferred_languages() {
  std::string_view locale = variable("LC_ALL");
  if (locale.empty()) locale = variable("LC_MESSAGES");
  if (locale.empty()) locale = variable("LANG");
  // As GNU gettext does: in the C locale LANGUAGE is not looked at, for the C locale's
  // character set may show nothing but ASCII.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) {
    return {"C"};
  }
  std::string_view list = variable("LANGUAGE");
  if (list.empty()) return {std::string(locale)};
  std::vector<std::string> languages;
  while (!list.empty()) {
    const auto colon = list.find(':');
    if (colon != 0) languages.emplace_back(list.substr(0, colon));
    if (colon == list.npos) break;
    list.remove_prefix(colon + 1);
  }
  return languages;
}

void ask_system_reasons_in(const std::string&) {}

std::string utf8_as_program_text(const std::string& text) {
  return text;
}

}  // namespace gongjv::platform

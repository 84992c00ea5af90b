/*
 * Splits a locale name into lower-case parts, the language first, and maps them to a catalog's
 * name; from a list, the first name that maps to one is taken.
 */
#include "choice.h"

#include <cctype>

namespace gongjv::detail {
namespace {

// The name without its character set and modifier, its parts lower case and split at '_' or
// '-': "zh_TW.UTF-8" as "zh", "tw".
std::vector<std::string> parts_of(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  std::vector<std::string> parts(1);
  for (char c : name) {
    if (c == '_' || c == '-') {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return parts;
}

}  // namespace

std::string catalog_language(std::string_view name) {
  const auto parts = parts_of(name);
  const std::string& language = parts.front();
  if (language == "en" || language == "c" || language == "posix") return "en";
  if (language != "zh") return {};
  // The first telling part decides: "zh-Hans-HK" stops at "hans" and gives zh_CN, though "hk"
  // follows.
  for (std::size_t at = 1; at < parts.size(); ++at) {
    const auto& part = parts[at];
    if (part == "hant" || part == "tw" || part == "hk" || part == "mo") return "zh_TW";
    if (part == "hans") return "zh_CN";
  }
  return "zh_CN";
}

std::string chosen_language(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    // An English name ends the search too: "fr", "en", "zh_TW" gives "en".
    if (auto language = catalog_language(name); !language.empty()) return language;
  }
  return "en";
}

}  // namespace gongjv::detail

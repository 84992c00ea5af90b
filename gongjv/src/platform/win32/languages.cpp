/*
 * Finds the languages the user prefers and turns Windows error numbers into words.
 * preferred_languages tries the LANGUAGE variable, then the user's interface languages, then a
 * single default. ask_system_reasons_in stores the language that later system_words calls ask for
 * first.
 */
#include "platform/languages.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/text_output.h"
#include "system_words.h"
#include "wide_text.h"

namespace gongjv::platform {
namespace {

// Empty parts are dropped: "zh_TW::en" gives two names, and the closing nulls of a Windows list
// give none.
std::vector<std::string> split(std::string_view list, char separator) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const auto end = list.find(separator);
    if (end != 0) names.emplace_back(list.substr(0, end));
    if (end == list.npos) break;
    list.remove_prefix(end + 1);
  }
  return names;
}

// "zh-TW\0en-US\0\0" as ["zh-TW", "en-US"].
std::vector<std::string> interface_languages() {
  // The first call only measures the list; the second fills it.
  ULONG count = 0, size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
    return {};
  }
  std::wstring names(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
  return split(from_wide(names, CP_UTF8), '\0');
}

// Names have an underscore here, while Windows' own list has a hyphen, as in "zh-TW"; callers meet
// both forms.
std::string default_interface_language() {
  const LANGID language = GetUserDefaultUILanguage();
  if (PRIMARYLANGID(language) != LANG_CHINESE) return "en";
  switch (SUBLANGID(language)) {
    case SUBLANG_CHINESE_TRADITIONAL:
    case SUBLANG_CHINESE_HONGKONG:
    case SUBLANG_CHINESE_MACAU:
      return "zh_TW";
    default:
      return "zh_CN";
  }
}

// Zero, until a language is asked for, leaves the choice to the system's own search order.
std::atomic<unsigned> reason_language{0};

}  // namespace

void ask_system_reasons_in(const std::string& language) {
  const LANGID asked = language == "zh_CN"   ? MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)
                       : language == "zh_TW" ? MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL)
                                             : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  reason_language.store(asked);
}

std::vector<std::string> preferred_languages() {
  if (const char* list = std::getenv("LANGUAGE"); list && *list) return split(list, ':');
  auto languages = interface_languages();
  if (languages.empty()) languages.push_back(default_interface_language());
  return languages;
}

std::string system_words(unsigned long error, unsigned code_page) {
  wchar_t* text = nullptr;
  const auto format = [&](DWORD language) {
    // With ALLOCATE_BUFFER the system stores a pointer in text, hence the cast. Inserts such as %1
    // stay as they are, since no arguments are passed.
    return FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  };
  DWORD length = format(reason_language.load());
  // The language asked for may not be installed, so any available one is tried before the bare
  // number, as in "error 5".
  if (length == 0) length = format(0);
  if (length == 0) return "error " + std::to_string(error);
  // Freed however the conversion below ends, running out of memory too.
  const std::unique_ptr<wchar_t, decltype(&LocalFree)> held(text, LocalFree);
  std::wstring_view words(text, length);
  // The Chinese full stop too (U+3002), which the Chinese texts end with.
  while (!words.empty() &&
         (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' ||
          words.back() == L'.' || words.back() == L'\x3002')) {
    words.remove_suffix(1);
  }
  return from_wide(words, code_page);
}

std::string utf8_as_program_text(const std::string& text) {
  const unsigned code_page = text_code_page();
  if (code_page == CP_UTF8) return text;
  return from_wide(to_wide(text, CP_UTF8), code_page);
}

}  // namespace gongjv::platform

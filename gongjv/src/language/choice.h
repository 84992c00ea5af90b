// Which of the catalogs a language or locale name takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gongjv::detail {

// "zh_CN" or "zh_TW" for a name of Chinese (Traditional for Taiwan, Hong Kong and Macau, and
// for the Hant script; Simplified for the rest), "en" for English and for C and POSIX, which
// mean untranslated text, and empty for any other language: one without a catalog. Takes
// locale names (zh_TW.UTF-8, zh_CN.GB18030@euro) and language tags (zh-Hant-HK, en-US).
std::string catalog_language(std::string_view name);

// The first of names that has a catalog, as catalog_language gives it; "en" when none has.
std::string chosen_language(const std::vector<std::string>& names);

}  // namespace gongjv::detail

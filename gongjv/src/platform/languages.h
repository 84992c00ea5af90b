// The languages the user reads, as the system tells them: real on every build (languages.cpp in
// posix/ and win32/).
#pragma once

#include <string>
#include <vector>

namespace gongjv::platform {

// The user's languages, the most wanted first, as locale or language names ("zh_TW.UTF-8",
// "zh-Hant-HK", "en"); "C" for the C and POSIX locales, which mean untranslated text. Empty when
// the system names none.
//   POSIX: as gettext reads them: the locale of messages (LC_ALL, else LC_MESSAGES, else LANG);
//   when that is C, POSIX or unset, "C" alone; else LANGUAGE's list when it is set and not
//   empty, else the locale.
//   Windows: LANGUAGE's list when it is set and not empty, else the user's preferred interface
//   languages (GetUserPreferredUILanguages), else the user's default one.
std::vector<std::string> preferred_languages();

// The language the system's own reasons are asked in, once the messages' language is chosen
// ("en", "zh_CN" or "zh_TW"), so that a message and its reason agree.
//   POSIX: nothing to do: the library reads strerror in the C locale's English, which the
//   catalogs translate.
//   Windows: FormatMessageW is asked in that language, and in the user's where the system has
//   no text in it.
void ask_system_reasons_in(const std::string& language);

// Text in UTF-8 as text of the program's code page (see gongjv::set_text_code_page): the same
// bytes on POSIX.
std::string utf8_as_program_text(const std::string& text);

}  // namespace gongjv::platform

#include "platform/win32/wide_text.h"

#include <windows.h>

#include "platform/text_output.h"

namespace gongjv::platform {

std::wstring to_wide(std::string_view text, unsigned code_page) {
  if (text.empty()) return {};
  const int count = static_cast<int>(text.size());
  std::wstring wide(
      static_cast<std::size_t>(MultiByteToWideChar(code_page, 0, text.data(), count, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), count, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

namespace {

// The conversion of text, or nothing when the code page cannot hold some character of it.
bool convert_exactly(std::wstring_view text, unsigned code_page, std::string& into) {
  const int count = static_cast<int>(text.size());
  // UTF-8 holds every character; a lone surrogate becomes U+FFFD, as everywhere.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* const used_default = utf8 ? nullptr : &defaulted;
  into.resize(static_cast<std::size_t>(WideCharToMultiByte(code_page, flags, text.data(), count,
                                                           nullptr, 0, nullptr, used_default)));
  WideCharToMultiByte(code_page, flags, text.data(), count, into.data(),
                      static_cast<int>(into.size()), nullptr, used_default);
  return !defaulted;
}

}  // namespace

std::string from_wide(std::wstring_view text, unsigned code_page) {
  std::string whole;
  if (convert_exactly(text, code_page, whole)) return whole;
  // Character by character, to mark those the code page cannot hold.
  std::string result, one;
  for (std::size_t at = 0; at < text.size();) {
    const bool pair =
        IS_HIGH_SURROGATE(text[at]) && at + 1 < text.size() && IS_LOW_SURROGATE(text[at + 1]);
    const std::size_t length = pair ? 2 : 1;
    if (convert_exactly(text.substr(at, length), code_page, one)) {
      result += one;
    } else {
      result += unheld_mark(code_page);
    }
    at += length;
  }
  return result;
}

char unheld_mark(unsigned code_page) {
  const char mark = '\xFF';
  wchar_t ignored;
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &mark, 1, &ignored, 1) == 0 ? mark
                                                                                          : '?';
}

std::size_t whole_characters(unsigned code_page, const char* bytes, std::size_t count) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  if (code_page == CP_UTF8) {
    // The last lead byte within reach, and how long its character is.
    for (std::size_t back = 1; back <= 3 && back <= count; ++back) {
      const unsigned lead = byte(count - back);
      if ((lead & 0xC0) == 0x80) continue;
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      return length > back ? count - back : count;
    }
    return count;
  }
  // A double-byte code page such as 936: lead and trail bytes overlap, so walk from the start.
  std::size_t at = 0;
  while (at < count) {
    const std::size_t length = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(byte(at))) ? 2 : 1;
    if (at + length > count) break;
    at += length;
  }
  return at;
}

std::wstring wide_path(std::string_view path) {
  return to_wide(path, text_code_page());
}

}  // namespace gongjv::platform

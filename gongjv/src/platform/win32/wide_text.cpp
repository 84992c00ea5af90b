#include "platform/win32/wide_text.h"

#include <windows.h>

#include <algorithm>

#include "platform/text_output.h"

namespace gongjv::platform {

namespace {

constexpr char carried_mark = '\xFF';
constexpr std::size_t carried_digits = 6;

// The character carried at text[at], or 0 when none is.
char32_t carried_at(std::string_view text, std::size_t at) {
  if (text[at] != carried_mark || text.size() - at <= carried_digits) return 0;
  char32_t number = 0;
  for (std::size_t digit = at + 1; digit <= at + carried_digits; ++digit) {
    const char c = text[digit];
    const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (value < 0) return 0;
    number = number * 16 + static_cast<char32_t>(value);
  }
  const bool surrogate = number >= 0xD800 && number <= 0xDFFF;
  return number > 0 && number <= 0x10FFFF && !surrogate ? number : 0;
}

// Whether the code page has a character for the mark's byte, so that it can carry none.
bool holds_mark_byte(unsigned code_page) {
  wchar_t ignored;
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &carried_mark, 1, &ignored, 1) != 0;
}

// UTF-8 holds every character.
bool carries(unsigned code_page) {
  return code_page != CP_UTF8 && !holds_mark_byte(code_page);
}

// Calls bytes(piece) for each run of the code page's own text and carried(character) for each
// carried character, in order.
template <typename Bytes, typename Carried>
void for_each_piece(std::string_view text, unsigned code_page, Bytes bytes, Carried carried) {
  std::size_t start = 0;
  if (carries(code_page)) {
    for (std::size_t at = text.find(carried_mark); at != text.npos;
         at = text.find(carried_mark, at + 1)) {
      if (const char32_t character = carried_at(text, at)) {
        bytes(text.substr(start, at - start));
        carried(character);
        start = at + 1 + carried_digits;
        at = start - 1;
      }
    }
  }
  bytes(text.substr(start));
}

void append_wide(std::string_view text, unsigned code_page, std::wstring& into) {
  if (text.empty()) return;
  const int count = static_cast<int>(text.size());
  const std::size_t at = into.size();
  into.resize(at + static_cast<std::size_t>(
                       MultiByteToWideChar(code_page, 0, text.data(), count, nullptr, 0)));
  MultiByteToWideChar(code_page, 0, text.data(), count, into.data() + at,
                      static_cast<int>(into.size() - at));
}

void append_utf16(char32_t character, std::wstring& into) {
  if (character < 0x10000) {
    into += static_cast<wchar_t>(character);
    return;
  }
  character -= 0x10000;
  into += static_cast<wchar_t>(0xD800 + (character >> 10));
  into += static_cast<wchar_t>(0xDC00 + (character & 0x3FF));
}

std::string hex_digits(char32_t number, std::size_t count) {
  std::string digits(count, '0');
  for (std::size_t at = count; at-- > 0; number >>= 4)
    digits[at] = "0123456789ABCDEF"[number & 0xF];
  return digits;
}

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

std::wstring to_wide(std::string_view text, unsigned code_page) {
  std::wstring wide;
  for_each_piece(
      text, code_page, [&](std::string_view bytes) { append_wide(bytes, code_page, wide); },
      [&](char32_t character) { append_utf16(character, wide); });
  return wide;
}

std::string from_wide(std::wstring_view text, unsigned code_page) {
  std::string whole;
  if (convert_exactly(text, code_page, whole)) return whole;
  // Character by character, to carry those the code page cannot hold.
  const bool carried = !holds_mark_byte(code_page);
  std::string result, one;
  for (std::size_t at = 0; at < text.size();) {
    const bool pair =
        IS_HIGH_SURROGATE(text[at]) && at + 1 < text.size() && IS_LOW_SURROGATE(text[at + 1]);
    const std::size_t length = pair ? 2 : 1;
    if (convert_exactly(text.substr(at, length), code_page, one)) {
      result += one;
    } else if (carried) {
      // A lone surrogate is no character: U+FFFD, as every other conversion makes it.
      char32_t character =
          text[at] >= 0xD800 && text[at] <= 0xDFFF ? 0xFFFD : static_cast<char32_t>(text[at]);
      if (pair) {
        character = 0x10000 + ((static_cast<char32_t>(text[at]) - 0xD800) << 10) +
                    (static_cast<char32_t>(text[at + 1]) - 0xDC00);
      }
      result += carried_mark + hex_digits(character, carried_digits);
    } else {
      result += '?';
    }
    at += length;
  }
  return result;
}

bool holds_only_characters(std::string_view text, unsigned code_page) {
  bool whole = true;
  for_each_piece(
      text, code_page,
      [&](std::string_view bytes) {
        whole = whole && (bytes.empty() ||
                          MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, 0) != 0);
      },
      [](char32_t) {});
  return whole;
}

std::size_t carried_length(std::string_view text, unsigned code_page) {
  return !text.empty() && carries(code_page) && carried_at(text, 0) ? 1 + carried_digits : 0;
}

std::string carried_as_numbers(std::string_view text, unsigned code_page) {
  std::string shown;
  for_each_piece(
      text, code_page, [&](std::string_view bytes) { shown += bytes; },
      [&](char32_t character) {
        const std::string digits = hex_digits(character, carried_digits);
        shown += "U+" + digits.substr(std::min(digits.find_first_not_of('0'), carried_digits - 4));
      });
  return shown;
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
  // A carried character is kept whole: a mark among the last bytes may start one.
  const std::size_t reach = std::min(count, carried_digits);
  const std::string_view tail(bytes + count - reach, reach);
  if (const std::size_t mark = tail.rfind(carried_mark); mark != tail.npos && carries(code_page)) {
    return whole_characters(code_page, bytes, count - reach + mark);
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

#include "platform/posix/character_set.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/posix/utf8_probe.h"

namespace gongjv::platform::posix {
namespace {

const iconv_t no_conversion = reinterpret_cast<iconv_t>(-1);

// The names nl_langinfo gives ASCII, the set of the C and POSIX locales.
bool names_no_set(std::string_view set) {
  return set == "ANSI_X3.4-1968" || set == "ASCII" || set == "US-ASCII";
}

// The first character of a UTF-8 text, by its lead and continuation bytes alone: iconv judges
// the rest (overlong forms, surrogates).
struct utf8_character {
  enum { whole, fault, cut_short } kind;
  std::size_t length;
};

utf8_character first_character(std::string_view text) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return {utf8_character::whole, 1};
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0) return {utf8_character::fault, 1};
  for (std::size_t at = 1; at < length; ++at) {
    if (at == text.size()) return {utf8_character::cut_short, 0};
    if ((byte(at) & 0xC0) != 0x80) return {utf8_character::fault, at};
  }
  // The C1 controls act on a terminal as the 7-bit ones do.
  if (lead == 0xC2 && byte(1) <= 0x9F) return {utf8_character::fault, 2};
  return {utf8_character::whole, length};
}

// Runs iconv over text into into; at a character it cannot convert, asks on_fault how many
// bytes to skip (after it has added what stands for them). Gives the bytes left of a character
// cut off at the end, which iconv cannot convert either.
template <typename on_fault_function>
std::string_view run_iconv(iconv_t conversion, std::string_view text, std::string& into,
                           on_fault_function on_fault) {
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  while (in_left > 0) {
    char out[4096];
    char* out_at = out;
    std::size_t out_left = sizeof out;
    const std::size_t done = iconv(conversion, &in, &in_left, &out_at, &out_left);
    into.append(out, static_cast<std::size_t>(out_at - out));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (errno == EINVAL) break;
    const std::size_t skipped = on_fault(std::string_view(in, in_left));
    in += skipped;
    in_left -= skipped;
  }
  return {in, in_left};
}

const std::string& locale_codeset() {
  static const std::string name = [] {
    const locale_t environment = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (environment == locale_t{}) return std::string();
    std::string found = nl_langinfo_l(CODESET, environment);
    freelocale(environment);
    return found;
  }();
  return name;
}

}  // namespace

const std::string& locale_character_set() {
  static const std::string set = names_no_set(locale_codeset()) || locale_codeset() == "UTF-8"
                                     ? std::string()
                                     : locale_codeset();
  return set;
}

bool locale_names_no_character_set() {
  return names_no_set(locale_codeset());
}

const std::string& terminal_character_set() {
  static const std::string set = locale_names_no_character_set() && !terminal_decodes_utf8()
                                     ? "ISO-8859-1"
                                     : locale_character_set();
  return set;
}

text_conversion::text_conversion(const std::string& character_set)
    : iconv_(character_set.empty() ? no_conversion : iconv_open(character_set.c_str(), "UTF-8")) {}

text_conversion::~text_conversion() {
  if (iconv_ != no_conversion) iconv_close(iconv_);
}

// Whole characters go to iconv a run at a time; a fault between them is a '?', as is a
// character the character set lacks, and a character cut off at the end is held.
std::string text_conversion::convert(std::string_view piece) {
  if (iconv_ == no_conversion) return std::string(piece);
  const std::string text = std::exchange(held_, {}).append(piece);
  std::string converted;
  const auto convert_run = [&](std::string_view run) {
    const auto lacked = [&](std::string_view rest) {
      converted += '?';
      return first_character(rest).length;
    };
    if (!run_iconv(iconv_, run, converted, lacked).empty()) converted += '?';
  };
  std::size_t run = 0, at = 0;
  while (at < text.size()) {
    const utf8_character character = first_character(std::string_view(text).substr(at));
    if (character.kind == utf8_character::cut_short) break;
    if (character.kind == utf8_character::fault) {
      convert_run(std::string_view(text).substr(run, at - run));
      converted += '?';
      run = at + character.length;
    }
    at += character.length;
  }
  convert_run(std::string_view(text).substr(run, at - run));
  held_ = text.substr(at);
  return converted;
}

std::string text_conversion::finish() {
  return std::exchange(held_, {}).empty() ? "" : "?";
}

std::size_t first_locale_character(std::string_view text, std::string& character) {
  static std::mutex lock;
  static const iconv_t from_locale = iconv_open(
      "UTF-8", locale_character_set().empty() ? "UTF-8" : locale_character_set().c_str());
  character.clear();
  if (from_locale == no_conversion) return 0;
  const std::lock_guard hold(lock);
  // The longest character of any set iconv has is four bytes (GB18030, UTF-8).
  for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    iconv(from_locale, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = length;
    char out[16];
    char* out_at = out;
    std::size_t out_left = sizeof out;
    if (iconv(from_locale, &in, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1)) {
      character.assign(out, static_cast<std::size_t>(out_at - out));
      return length;
    }
    if (errno != EINVAL) return 0;
  }
  return 0;
}

const std::string& character_set_of(int fd) {
  return isatty(fd) == 1 ? terminal_character_set() : locale_character_set();
}

std::string as_shown(std::string_view text, int fd) {
  const std::string& set = character_set_of(fd);
  if (set.empty()) return std::string(text);
  text_conversion there(set);
  const std::string converted = there.convert(text) + there.finish();
  const iconv_t back = iconv_open("UTF-8", set.c_str());
  if (back == no_conversion) return std::string(text);
  std::string shown;
  // Every byte of the set's text converts back; a fault would be the set's, and counts a cell.
  const auto lacked = [&](std::string_view) {
    shown += '?';
    return std::size_t{1};
  };
  run_iconv(back, converted, shown, lacked);
  iconv_close(back);
  return shown;
}

std::string in_terminal_character_set(std::string_view text) {
  text_conversion conversion(terminal_character_set());
  return conversion.convert(text) + conversion.finish();
}

}  // namespace gongjv::platform::posix

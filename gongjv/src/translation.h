// Messages in the reader's language, for the library's sources and the programs built with it.
//
// A message is one whole sentence in English, marked where it is written by one of the calls
// below, which xgettext finds by name (cmake/messages.cmake lists them); its placeholders are
// %s, or %1$s, %2$s where a translation changes their order, filled by fill(). Never build a
// message from translated pieces. The catalogs are po/<language>.po, carried inside the library;
// the one language's catalog in use is chosen once (see gongjv::set_message_language), so that
// every message of a run is in it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace gongjv::detail {

// The message in the reader's language, in UTF-8: the library's own messages.
const char* tr(const char* english);
// The form for count: one for 1 and more for other counts in English.
const char* tr_plural(const char* one, const char* more, unsigned long long count);

// The same in the program's text code page (gongjv::set_text_code_page): the programs'
// messages, and the texts the library hands back in its results.
std::string tr_text(const char* english);
std::string tr_text_plural(const char* one, const char* more, unsigned long long count);

// Marks a message written where it cannot be looked up (a table); it is looked up by one of
// the calls above where it is used.
constexpr const char* tr_mark(const char* english) {
  return english;
}
struct marked_plural {
  const char* one;
  const char* more;
};
constexpr marked_plural tr_mark_plural(const char* one, const char* more) {
  return {one, more};
}

// A reason for a failure given in English, the system's (in strerror's words, see
// language/system_reasons.h) or one marked with tr_mark, in the reader's language where the
// catalog has it, else as it stands: in UTF-8, and in the program's text code page.
std::string tr_reason(const std::string& english);
std::string tr_text_reason(const std::string& english);

// pattern with %s filled by the values in turn, %N$s by the N-th value, %% as %.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace gongjv::detail

// One JSON object for a script to read, written by hand rather than by a library: the text is
// ASCII alone, every other character as a \u escape, so that it passes unchanged through any code
// page, locale or console conversion on the way to the reader; and a path holding bytes that are
// no character keeps them all in a second member, which no library writes for us.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class json_object {
 public:
  // Members in the order added; a key is ASCII in snake case, written as it stands.
  json_object& add_count(std::string_view key, unsigned long long count);
  // null when there is none: a count past 64 bits, a figure the file system does not report.
  json_object& add_count(std::string_view key, std::optional<unsigned long long> count);
  // Fixed-point with the given decimals, whatever the program's locale.
  json_object& add_number(std::string_view key, double number, int decimals);
  json_object& add_flag(std::string_view key, bool flag);
  // UTF-8 text; a byte of no character becomes U+FFFD.
  json_object& add_text(std::string_view key, std::string_view text);
  // A path as the system gives it (see gongjv::system_text_as_utf8) under key; when some of its
  // bytes are no character, key_base64 holds all of them as well, in base64.
  json_object& add_path(std::string_view key, std::string_view path);
  json_object& add_object(std::string_view key, const json_object& object);
  json_object& add_list(std::string_view key, const std::vector<json_object>& list);

  // {"key":value,...}
  std::string text() const;

 private:
  std::string& member(std::string_view key);
  std::string members_;
};

// text as a JSON string, quotes included: ASCII, with \" \\ \b \f \n \r \t, \u00XX for the other
// controls and DEL, \uXXXX (a surrogate pair past U+FFFF) for the rest, and U+FFFD for each byte
// that is no part of a well-formed UTF-8 character.
std::string json_string(std::string_view text);

// bytes in base64 (RFC 4648, with padding).
std::string base64(std::string_view bytes);

/*
 * Builds JSON by appending finished text to one string, with no tree of values behind it. An add
 * method first has member() write the comma and key, then appends exactly one value, so the calls
 * can be chained. Strings pass through json_string(), which walks the input with decode() and
 * writes escapes. A path is converted to UTF-8 first, and base64() supplies its raw bytes when the
 * conversion or well_formed() finds something a string cannot carry.
 */
#include "json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <gongjv>
#include <system_error>

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void append_unit(char32_t unit, std::string& into) {
  into += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) into += hex_digits[(unit >> shift) & 0xF];
}

// The character that starts text, if it is a well-formed UTF-8 one (no overlong form, no
// surrogate, nothing past U+10FFFF), and its length; length 0 when it is not.
struct decoded {
  char32_t character = 0;
  std::size_t length = 0;
};
// text must not be empty, since its first byte is read at once. ASCII also yields length 0, so
// callers deal with bytes below 0x80 before calling.
decoded decode(std::string_view text) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t character = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, character = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, character = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, character = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return {};
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    character = character << 6 | (byte(at) & 0x3F);
  }
  // The lead byte alone cannot rule these out: E0 80 80 is overlong, ED A0 80 is the surrogate
  // 0xD800, and F4 90 80 80 reaches 0x110000.
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    return {};
  }
  return {character, length};
}

bool well_formed(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = static_cast<unsigned char>(text[0]) < 0x80 ? 1 : decode(text).length;
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string json = "\"";
  while (!text.empty()) {
    const unsigned char byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80) {
      text.remove_prefix(1);
      switch (byte) {
        case '"':
          json += "\\\"";
          continue;
        case '\\':
          json += "\\\\";
          continue;
        case '\b':
          json += "\\b";
          continue;
        case '\f':
          json += "\\f";
          continue;
        case '\n':
          json += "\\n";
          continue;
        case '\r':
          json += "\\r";
          continue;
        case '\t':
          json += "\\t";
          continue;
        default:
          if (byte < 0x20 || byte == 0x7F) {
            append_unit(byte, json);
          } else {
            json += static_cast<char>(byte);
          }
          continue;
      }
    }
    const auto found = decode(text);
    if (found.length == 0) {
      append_unit(0xFFFD, json);
      // Skipping one byte lets decoding resume at the next possible lead: E2 82 followed by A
      // gives two U+FFFD, then A.
      text.remove_prefix(1);
      continue;
    }
    text.remove_prefix(found.length);
    if (found.character < 0x10000) {
      append_unit(found.character, json);
    } else {
      const char32_t above = found.character - 0x10000;
      append_unit(0xD800 + (above >> 10), json);
      append_unit(0xDC00 + (above & 0x3FF), json);
    }
  }
  return json += '"';
}

std::string base64(std::string_view bytes) {
  constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    unsigned long group = 0;
    for (std::size_t one = 0; one < 3; ++one) {
      group = group << 8 | (one < count ? static_cast<unsigned char>(bytes[at + one]) : 0);
    }
    for (std::size_t sextet = 0; sextet < 4; ++sextet) {
      // count bytes need count + 1 sextets, and padding fills the rest: the single byte 0x4D
      // becomes TQ==.
      encoded += sextet <= count ? alphabet[(group >> (18 - 6 * sextet)) & 0x3F] : '=';
    }
  }
  return encoded;
}

// Returns members_ itself, so the value must be appended before the next member is begun. The key
// is not escaped.
std::string& json_object::member(std::string_view key) {
  if (!members_.empty()) members_ += ',';
  members_ += '"';
  members_ += key;
  return members_ += "\":";
}

json_object& json_object::add_count(std::string_view key, unsigned long long count) {
  member(key) += std::to_string(count);
  return *this;
}

json_object& json_object::add_count(std::string_view key, std::optional<unsigned long long> count) {
  member(key) += count ? std::to_string(*count) : "null";
  return *this;
}

json_object& json_object::add_number(std::string_view key, double number, int decimals) {
  // The largest double has 309 digits before the point, which leaves room for a sign, the point
  // and 89 decimals. A longer result makes to_chars fail and is written as null.
  char digits[400];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, decimals);
  // JSON has no form for infinity or NaN.
  member(key) += std::isfinite(number) && written.ec == std::errc()
                     ? std::string(digits, written.ptr)
                     : std::string("null");
  return *this;
}

json_object& json_object::add_flag(std::string_view key, bool flag) {
  member(key) += flag ? "true" : "false";
  return *this;
}

json_object& json_object::add_text(std::string_view key, std::string_view text) {
  member(key) += json_string(text);
  return *this;
}

json_object& json_object::add_path(std::string_view key, std::string_view path) {
  const auto converted = gongjv::system_text_as_utf8(path);
  add_text(key, converted.text);
  // What the system takes as a character may still be none that JSON can carry (past U+10FFFF).
  if (!converted.whole || !well_formed(converted.text))
    add_text(std::string(key) + "_base64", base64(path));
  return *this;
}

json_object& json_object::add_object(std::string_view key, const json_object& object) {
  // The object's text is copied now, so members added to it later do not appear here.
  member(key) += object.text();
  return *this;
}

json_object& json_object::add_list(std::string_view key, const std::vector<json_object>& list) {
  // json refers to members_, so the elements go straight into this object. An empty list gives [].
  auto& json = member(key) += '[';
  for (std::size_t at = 0; at < list.size(); ++at) {
    if (at > 0) json += ',';
    json += list[at].text();
  }
  json += ']';
  return *this;
}

std::string json_object::text() const {
  // The braces are never stored, so more members can be added after a call. With none, the result
  // is {}.
  return '{' + members_ + '}';
}

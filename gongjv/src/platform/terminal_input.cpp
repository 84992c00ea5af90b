#include "platform/terminal_input.h"

#include <charconv>
#include <gongjv>
#include <utility>

namespace gongjv::platform::terminal {
namespace {

constexpr char escape = '\x1b';
// A control sequence longer than this is noise, not one cut short.
constexpr std::size_t longest_sequence = 32;

// The three mouse buttons' virtual-key codes double as bits of a button set.
bool is_mouse_button(int virtual_key) {
  return virtual_key == key::left_button || virtual_key == key::right_button ||
         virtual_key == key::middle_button;
}

// The key of the final byte of CSI A..D, H, F or SS3 A..D, H, F; 0 for any other.
int cursor_key(char final_byte) {
  switch (final_byte) {
    case 'A':
      return key::up;
    case 'B':
      return key::down;
    case 'C':
      return key::right;
    case 'D':
      return key::left;
    case 'H':
      return key::home;
    case 'F':
      return key::end;
    default:
      return 0;
  }
}

// What an escape sequence that has not ended yet uses for now: nothing, so that it waits for its
// next bytes, unless it is too long to be one, when its escape byte is dropped.
std::size_t cut_short(std::string_view rest) {
  return rest.size() < longest_sequence ? 0 : 1;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// How an escape sequence at the start of a text ends.
enum class sequence_end { complete, broken, cut_short };
struct sequence_scan {
  sequence_end end;
  std::size_t length;  // of the sequence when complete, of the bytes typed before it broke
};

// A terminal's longest reply: a title or a colour report in an OSC string.
constexpr std::size_t longest_reply = 1024;

bool is_in(char c, int first, int last) {
  return c >= first && c <= last;
}

std::size_t skip(std::string_view text, std::size_t at, int first, int last) {
  while (at < text.size() && is_in(text[at], first, last)) ++at;
  return at;
}

// The sequence ends with the byte at at when it is a final byte.
sequence_scan final_byte(std::string_view text, std::size_t at, int first, int last) {
  if (at == text.size()) return {sequence_end::cut_short, 0};
  if (is_in(text[at], first, last)) return {sequence_end::complete, at + 1};
  return {sequence_end::broken, at};
}

// An OSC, DCS, SOS, PM or APC string: any bytes but controls, up to BEL or ESC \.
sequence_scan control_string(std::string_view text) {
  for (std::size_t at = 2; at < text.size(); ++at) {
    if (text[at] == '\a') return {sequence_end::complete, at + 1};
    if (text[at] == escape) {
      if (at + 1 == text.size()) break;
      if (text[at + 1] == '\\') return {sequence_end::complete, at + 2};
      return {sequence_end::broken, at};
    }
    if (static_cast<unsigned char>(text[at]) < 0x20) return {sequence_end::broken, at};
  }
  return {sequence_end::cut_short, 0};
}

// text begins with an escape byte. Only its first longest_reply bytes are looked at, so that
// where one read ends and the next begins changes nothing.
sequence_scan scan_sequence(std::string_view text) {
  text = text.substr(0, longest_reply);
  sequence_scan scan{sequence_end::cut_short, 0};
  if (text.size() < 2) return scan;
  switch (text[1]) {
    case '[':  // parameter bytes, intermediate bytes, a final byte
      scan = final_byte(text, skip(text, skip(text, 2, 0x30, 0x3F), 0x20, 0x2F), 0x40, 0x7E);
      break;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
      scan = control_string(text);
      break;
    case 'O':
      scan = final_byte(text, 2, 0x20, 0x7E);
      break;
    default:  // intermediate bytes and a final byte; a lone escape breaks at once
      scan = final_byte(text, skip(text, 1, 0x20, 0x2F), 0x30, 0x7E);
  }
  if (scan.end == sequence_end::cut_short && text.size() == longest_reply) {
    return {sequence_end::broken, 1};
  }
  return scan;
}

}  // namespace

std::string typed_text::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::string typed;
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const std::size_t sequence = rest.find(escape);
    typed.append(rest.substr(0, sequence));
    rest.remove_prefix(sequence == rest.npos ? rest.size() : sequence);
    if (rest.empty()) break;
    const sequence_scan scan = scan_sequence(rest);
    if (scan.end == sequence_end::cut_short) break;
    if (scan.end == sequence_end::broken) typed.append(rest.substr(0, scan.length));
    rest.remove_prefix(scan.length);
  }
  pending_.erase(0, pending_.size() - rest.size());
  return typed;
}

std::string typed_text::finish() {
  return std::exchange(pending_, {});
}

void input_decoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::string_view rest = pending_;
  while (!rest.empty()) {
    std::size_t used = 1;
    if (rest[0] == escape) {
      used = decode_escape(rest);
      if (used == 0) break;
    } else {
      type(static_cast<unsigned char>(rest[0]));
    }
    rest.remove_prefix(used);
  }
  pending_.erase(0, pending_.size() - rest.size());
}

// Returns the bytes used, or 0 when the sequence is cut short. Only the first longest_sequence
// bytes are looked at, so that where one read ends and the next begins changes nothing.
std::size_t input_decoder::decode_escape(std::string_view rest) {
  if (rest.size() == 1 || (rest[1] != '[' && rest[1] != 'O')) {
    typed_.set(key::escape);
    return 1;
  }
  rest = rest.substr(0, longest_sequence);
  if (rest.size() < 3) return cut_short(rest);
  if (rest[1] == 'O') {
    type_cursor_key(rest[2]);
    return 3;
  }
  if (rest[2] == '<') return decode_mouse_report(rest);
  if (rest[2] == 'M') return rest.size() < 6 ? cut_short(rest) : 6;  // a legacy mouse report
  for (std::size_t at = 2; at < rest.size(); ++at) {
    if (rest[at] >= 0x40 && rest[at] <= 0x7E) {
      type_cursor_key(rest[at]);
      return at + 1;
    }
  }
  return cut_short(rest);
}

// ESC [ < code ; column ; row M (press or motion) or m (release), each field decimal digits
// within an int, the cell 1-based. A sequence that breaks off is skipped up to the byte that
// broke it.
std::size_t input_decoder::decode_mouse_report(std::string_view rest) {
  std::size_t at = 3;
  int fields[3] = {};
  for (int& field : fields) {
    const std::size_t digits = at;
    while (at < rest.size() && is_digit(rest[at])) ++at;
    if (at == rest.size()) return cut_short(rest);
    const char after = rest[at++];
    const bool ends_field = &field == &fields[2] ? after == 'M' || after == 'm' : after == ';';
    const char* const last = rest.data() + at - 1;
    if (!ends_field || std::from_chars(rest.data() + digits, last, field).ec != std::errc{})
      return at;
  }
  const cell position{fields[2], fields[1]};
  if (position.row > 0 && position.column > 0)
    mouse_report(fields[0], position, rest[at - 1] == 'm');
  return at;
}

void input_decoder::mouse_report(int code, cell position, bool released) {
  mouse_ = position;
  mouse_seen_ = true;
  constexpr int motion = 32, wheel_or_extra = 64 | 128;
  if (code & wheel_or_extra) return;
  constexpr int buttons[] = {key::left_button, key::middle_button, key::right_button, 0};
  const unsigned button = static_cast<unsigned>(buttons[code & 3]);
  if (code & motion) {
    if (button == 0) held_ = pressed_ = 0;
    held_ |= button;
  } else if (released) {
    held_ &= ~button;
  } else {
    held_ |= button;
    pressed_ |= button;
  }
}

void input_decoder::type_cursor_key(char final_byte) {
  if (const int key = cursor_key(final_byte)) typed_.set(static_cast<std::size_t>(key));
}

void input_decoder::type(unsigned char byte) {
  if (byte == '\r' || byte == '\n') {
    typed_.set(key::enter);
  } else if (byte == '\t') {
    typed_.set(key::tab);
  } else if (byte == 0x7F || byte == '\b') {
    typed_.set(key::backspace);
  } else if (byte >= 0x01 && byte <= 0x1A) {
    typed_.set(key::control);
    typed_.set('A' + byte - 1);
  } else if (byte >= 'a' && byte <= 'z') {
    typed_.set(byte - 'a' + 'A');
  } else if (byte >= 'A' && byte <= 'Z') {
    typed_.set(key::shift);
    typed_.set(byte);
  } else if (byte == ' ' || (byte >= '0' && byte <= '9')) {
    typed_.set(byte);  // their virtual-key codes are their characters
  }
}

bool input_decoder::mouse(cell& position) const {
  if (mouse_seen_) position = mouse_;
  return mouse_seen_;
}

bool input_decoder::take(int virtual_key) {
  if (is_mouse_button(virtual_key)) {
    const auto button = static_cast<unsigned>(virtual_key);
    const bool down = ((held_ | pressed_) & button) != 0;
    pressed_ &= ~button;
    return down;
  }
  if (virtual_key < 0 || static_cast<std::size_t>(virtual_key) >= typed_.size()) return false;
  const bool down = typed_.test(static_cast<std::size_t>(virtual_key));
  typed_.reset(static_cast<std::size_t>(virtual_key));
  return down;
}

}  // namespace gongjv::platform::terminal

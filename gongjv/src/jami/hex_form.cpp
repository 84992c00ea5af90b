// The hex form: table-driven both ways, with no branch on the character class. Decoding folds
// every character's class into one flag and looks at it once, at the end. The bulk of each
// text runs in the active kernels; the steps here finish what they leave.
#include "jami/hex_form.h"

#include <gongjv>

#include "jami/envelope.h"
#include "jami/kernels/hex_tables.h"
#include "jami/kernels/kernels.h"

namespace gongjv {
namespace detail {

void write_hex(const unsigned char* bytes, std::size_t n, char* text) {
  for (std::size_t i = active_kernels().to_hex(bytes, n, text); i < n; ++i) {
    text[2 * i] = hex_chars[bytes[i] >> 4];
    text[2 * i + 1] = hex_chars[bytes[i] & 15];
  }
}

bool read_hex(const char* text, std::size_t n, unsigned char* bytes) {
  unsigned char bad = 0;
  std::size_t i = active_kernels().from_hex(text, n, bytes, bad);
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  for (; i < n; ++i) {
    const unsigned char high = hex_digit_values[in[2 * i]];
    const unsigned char low = hex_digit_values[in[2 * i + 1]];
    bad |= high | low;
    bytes[i] = static_cast<unsigned char>((high << 4) | low);
  }
  return (bad & not_a_digit) == 0;
}

namespace {

bool is_line_end(char c) {
  return c == '\n' || c == '\r';
}

}  // namespace

std::size_t hex_reader::take(const char* piece, std::size_t size, unsigned char* out) {
  if (ending_size_ > 0) {
    // After a line end only the LF of a CR LF may come.
    if (size > sizeof ending_ - ending_size_) {
      intact_ = false;
      return 0;
    }
    for (std::size_t i = 0; i < size; ++i) ending_[ending_size_++] = piece[i];
    return 0;
  }
  // The piece's last bytes may be the line end; any line end before them is no digit, and the
  // conversion finds it.
  std::size_t body = size;
  while (body > 0 && size - body < sizeof ending_ && is_line_end(piece[body - 1])) --body;
  for (std::size_t i = body; i < size; ++i) ending_[ending_size_++] = piece[i];

  std::size_t written = 0;
  if (digit_waiting_ && body > 0) {
    const char pair[] = {waiting_digit_, piece[0]};
    intact_ = read_hex(pair, 1, out) && intact_;
    digit_waiting_ = false;
    ++piece;
    --body;
    written = 1;
  }
  intact_ = read_hex(piece, body / 2, out + written) && intact_;
  written += body / 2;
  if (body % 2 != 0) {
    digit_waiting_ = true;
    waiting_digit_ = piece[body - 1];
  }
  return written;
}

bool hex_reader::complete() const {
  const bool ending_allowed = ending_size_ == 0 || (ending_size_ == 1 && ending_[0] == '\n') ||
                              (ending_size_ == 2 && ending_[0] == '\r' && ending_[1] == '\n');
  return intact_ && !digit_waiting_ && ending_allowed;
}

}  // namespace detail

namespace {

// The envelope spelled by text, opened in its own buffer: the plain text lies back to front at
// buffer[1, 1 + result). 0 for every text that does not decrypt.
std::size_t open_hex(std::string_view text, std::string& buffer) {
  if (text.empty() || text.size() % 2 != 0) return 0;
  buffer = detail::large_buffer(text.size() / 2);
  buffer.resize(text.size() / 2);
  auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
  if (!detail::read_hex(text.data(), text.size() / 2, bytes)) return 0;
  return detail::open_in_place_reversed(bytes, buffer.size());
}

}  // namespace

std::string jami::toHex(const std::string& bytes) {
  return to_hex(bytes);
}

std::string jami::fromHex(const std::string& text) {
  return from_hex(text);
}

bool jami::canDecryptHex(const std::string& text) noexcept {
  return can_decrypt_hex(text);
}

std::string jami::encryptToHex(const std::string& plain) {
  return encrypt_to_hex(plain);
}

std::string jami::decryptFromHex(const std::string& text) noexcept {
  return decrypt_from_hex(text);
}

std::string jami::to_hex(std::string_view bytes) {
  std::string text = detail::large_buffer(bytes.size() * 2);
  text.resize(bytes.size() * 2);
  detail::write_hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    text.data());
  return text;
}

std::string jami::from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return {};
  std::string bytes = detail::large_buffer(text.size() / 2);
  bytes.resize(text.size() / 2);
  if (!detail::read_hex(text.data(), bytes.size(),
                        reinterpret_cast<unsigned char*>(bytes.data()))) {
    return {};
  }
  return bytes;
}

bool jami::can_decrypt_hex(std::string_view text) noexcept {
  try {
    std::string buffer;
    return open_hex(text, buffer) > 0;
  } catch (...) {
    return false;
  }
}

std::string jami::encrypt_to_hex(std::string_view plain) {
  return to_hex(encrypt_five_times(plain));
}

std::string jami::decrypt_from_hex(std::string_view text) noexcept {
  try {
    std::string buffer;
    const std::size_t plain_size = open_hex(text, buffer);
    if (plain_size == 0) return {};
    // Reversing the marker with the text puts the text at the front.
    detail::reverse_bytes(reinterpret_cast<unsigned char*>(buffer.data()), plain_size + 1);
    buffer.resize(plain_size);
    return buffer;
  } catch (...) {
    return {};
  }
}

std::optional<std::string> jami::tryDecryptFromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string envelope(text.size() / 2, '\0');
  if (!detail::read_hex(text.data(), envelope.size(),
                        reinterpret_cast<unsigned char*>(envelope.data()))) {
    return std::nullopt;
  }
  return tryDecryptFiveTimes(envelope);
}

}  // namespace gongjv

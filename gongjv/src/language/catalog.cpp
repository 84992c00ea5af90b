/*
 * Looks translations up in place in a gettext catalog, copying no text. The constructor settles
 * the byte order and checks that both string tables fit, and the later reads rest on those checks.
 * A rejected catalog keeps a count of zero, so every lookup in it comes back empty.
 */
#include "catalog.h"

#include <string>

namespace gongjv::detail {
namespace {

constexpr std::uint32_t magic = 0x950412de;

std::uint32_t swap(std::uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
}

}  // namespace

catalog::catalog(std::string_view bytes) : bytes_(bytes) {
  if (bytes.size() < 28) {
    bytes_ = {};
    return;
  }
  // msgfmt writes the words in its own machine's order; a cross build may read the other.
  swapped_ = word(0) != magic;
  // This second read of the first word goes through swapped_, so it matches when the file is
  // merely in the other byte order.
  if (word(0) != magic || word(4) != 0) {
    bytes_ = {};
    return;
  }
  count_ = word(8);
  originals_ = word(12);
  translations_ = word(16);
  const std::size_t tables_end = 8ULL * count_;
  // Each table takes 8 bytes per string, a length and an offset. The offsets are checked first so
  // that the subtractions cannot wrap below zero.
  if (originals_ > bytes.size() || translations_ > bytes.size() ||
      tables_end > bytes.size() - originals_ || tables_end > bytes.size() - translations_) {
    bytes_ = {};
    count_ = 0;
    return;
  }
  // The entry with the empty msgid holds the headers; find can reach it only once count_ and both
  // table offsets are set.
  const std::string_view header = find("");
  const auto at = header.find("nplurals=");
  if (at != header.npos && header.substr(at + 9, 1) == "1") plurals_ = 1;
}

std::uint32_t catalog::word(std::size_t at) const {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::uint32_t(static_cast<unsigned char>(bytes_[at + i])) << (8 * i);
  }
  return swapped_ ? swap(value) : value;
}

std::string_view catalog::string_at(std::uint32_t table, std::uint32_t index) const {
  const std::uint32_t length = word(table + 8ULL * index);
  const std::uint32_t offset = word(table + 8ULL * index + 4);
  // The >= keeps one byte after the string inside the file, room for its closing NUL.
  if (offset > bytes_.size() || length >= bytes_.size() - offset) return {};
  return bytes_.substr(offset, length);
}

std::string_view catalog::find(std::string_view original) const {
  // msgfmt sorts the originals bytewise; a plural entry's original is its singular, a NUL and
  // its plural, so it sorts by its singular.
  std::uint32_t low = 0, high = count_;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    std::string_view key = string_at(originals_, middle);
    key = key.substr(0, key.find('\0'));
    const int order = key.compare(original);
    if (order == 0) return string_at(translations_, middle);
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return {};
}

std::size_t catalog::plural_form(unsigned long long count) const {
  return plurals_ == 1 || count == 1 ? 0 : 1;
}

std::string_view plural_form_of(std::string_view forms, std::size_t n) {
  for (; n > 0; --n) {
    const auto end = forms.find('\0');
    if (end == forms.npos) break;
    forms.remove_prefix(end + 1);
  }
  return forms.substr(0, forms.find('\0'));
}

}  // namespace gongjv::detail

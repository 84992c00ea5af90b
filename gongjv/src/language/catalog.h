// A compiled gettext catalog (a .mo file, as msgfmt writes it) read where it lies in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gongjv::detail {

class catalog {
 public:
  // bytes stay where they are for the catalog's life. A catalog that is not a well-formed .mo
  // file holds nothing.
  explicit catalog(std::string_view bytes);

  // The translation of original (the msgid, or msgctxt, 0x04 and the msgid; of a plural
  // entry, its singular), its plural forms separated by NUL bytes; empty when there is none.
  std::string_view find(std::string_view original) const;

  // Which plural form a count takes: form 0 alone where the catalog's Plural-Forms header says
  // nplurals=1 (Chinese), else 0 for one and 1 for any other count, the rule of English and
  // of the languages that share it.
  std::size_t plural_form(unsigned long long count) const;

 private:
  std::uint32_t word(std::size_t at) const;
  std::string_view string_at(std::uint32_t table, std::uint32_t index) const;

  std::string_view bytes_;
  bool swapped_ = false;
  std::uint32_t count_ = 0, originals_ = 0, translations_ = 0;
  unsigned plurals_ = 2;
};

// The n-th of the NUL-separated plural forms, or the last one there is.
std::string_view plural_form_of(std::string_view forms, std::size_t n);

}  // namespace gongjv::detail

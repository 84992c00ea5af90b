#include "shown.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <vector>

#include "texts.h"

namespace {

constexpr std::size_t half = 30;

void escape(unsigned char byte, std::string& into) {
  switch (byte) {
    case '\n':
      into += "\\n";
      return;
    case '\t':
      into += "\\t";
      return;
    case '\r':
      into += "\\r";
      return;
    default:
      constexpr char digits[] = "0123456789abcdef";
      into += "\\x";
      into += digits[byte >> 4];
      into += digits[byte & 0xF];
  }
}

}  // namespace

namespace {

// text escaped, and the end of every character in what it gives.
std::string escaped(std::string_view text, std::vector<std::size_t>* ends) {
  std::string all;
  for (std::size_t at = 0; at < text.size();) {
    const texts::printable_character character = texts::printable_at(text, at);
    if (character.length == 0) {
      escape(static_cast<unsigned char>(text[at]), all);
      ++at;
    } else {
      all += character.shown;
      at += character.length;
    }
    if (ends) ends->push_back(all.size());
  }
  return all;
}

}  // namespace

std::string shown(std::string_view text) {
  // Escaped whole first, with the end of every character, so that a cut never splits one.
  std::vector<std::size_t> ends;
  const std::string all = escaped(text, &ends);
  if (all.size() <= 2 * half + 3) return all;
  const auto head_end = std::upper_bound(ends.begin(), ends.end(), half);
  const std::size_t head = head_end == ends.begin() ? 0 : *std::prev(head_end);
  const std::size_t tail = *std::lower_bound(ends.begin(), ends.end(), all.size() - half);
  return all.substr(0, head) + "..." + all.substr(tail);
}

std::string shown_whole(std::string_view text) {
  return escaped(text, nullptr);
}

std::string shown(folder_count count) {
  if (!count) return "more than " + std::to_string(ULLONG_MAX);
  return std::to_string(*count);
}

std::string room_refusal(folder_count needed, unsigned long long room) {
  const auto room_text = std::to_string(room);
  return "the tree needs " + shown(needed) + " folders, more than " + room_text +
         " of them new, but the file system has room for " + room_text + " more";
}

std::string tree_fault_message(const gongjv::tree_fault& fault) {
  const std::string path = shown(fault.path);
  switch (fault.step) {
    case gongjv::tree_step::make:
      break;
    case gongjv::tree_step::open:
      return "cannot open " + path + ": " + fault.reason;
    case gongjv::tree_step::list:
      return "cannot list " + path + ": " + fault.reason;
    case gongjv::tree_step::link:
      return path + " " + fault.reason;
  }
  return "cannot make " + path + ": " + fault.reason;
}

std::string fewer_threads_message(const gongjv::tree_threads_short& fewer) {
  return std::to_string(fewer.ran) + " of " + std::to_string(fewer.wanted) +
         " threads ran: " + fewer.reason;
}

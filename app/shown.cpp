#include "shown.h"

#include <algorithm>
#include <climits>
#include <cstdio>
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

std::string amount_of_bytes(unsigned long long bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double amount = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (amount >= 1024 && unit + 1 < std::size(units)) {
    amount /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", amount, units[unit]);
  return text;
}

std::string room_refusal(folder_count needed, unsigned long long room, bool with_files) {
  const auto room_text = std::to_string(room);
  return "the tree needs " + shown(needed) + (with_files ? " folders and files" : " folders") +
         ", more than " + room_text + " of them new, but the file system has room for " +
         room_text + " more";
}

std::string byte_refusal(folder_count needed, unsigned long long room) {
  return "the tree's files need " + shown(needed) + " bytes more" +
         (needed ? " (" + amount_of_bytes(*needed) + ")" : std::string()) +
         ", but the file system has " + std::to_string(room) + " bytes free (" +
         amount_of_bytes(room) + ")";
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

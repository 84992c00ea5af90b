/*
 * Builds the pieces of text that messages are made of: escaped paths, counts, byte amounts and
 * whole sentences about refusals and faults. Paths go through escaped, which asks
 * texts::printable_at for one character at a time, and shown then shortens the result where
 * shown_whole does not. The sentence functions put such pieces into translated templates, so
 * numbers and paths look alike in every message made here.
 */
#include "shown.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <vector>

#include "texts.h"
#include "translation.h"

using gongjv::detail::fill;
using gongjv::detail::tr_text;
using gongjv::detail::tr_text_plural;

namespace {

// Bytes kept at most on each side of a cut. With the three dots that makes 63, which is also the
// longest text shown uncut.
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
      // The high four bits pick the first digit and the low four the second: byte 0x1b gives 1 and
      // b, so \x1b.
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
    // An escaped byte moves on by exactly one, because a length of 0 would otherwise leave the
    // loop standing still.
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
  // The head stops at the last character end not past 30: with ends at 29 and 32 it keeps 29
  // bytes. It is empty when the first character alone is longer than that.
  const auto head_end = std::upper_bound(ends.begin(), ends.end(), half);
  const std::size_t head = head_end == ends.begin() ? 0 : *std::prev(head_end);
  // The tail starts at the first character end at or after the last 30 bytes: for 100 bytes with
  // ends at 69 and 72 it starts at 72. The last end equals the size, so the search finds one.
  const std::size_t tail = *std::lower_bound(ends.begin(), ends.end(), all.size() - half);
  return all.substr(0, head) + "..." + all.substr(tail);
}

std::string shown_whole(std::string_view text) {
  return escaped(text, nullptr);
}

std::string shown(folder_count count) {
  if (!count) return fill(tr_text("more than %s"), {std::to_string(ULLONG_MAX)});
  return std::to_string(*count);
}

std::string amount_of_bytes(unsigned long long bytes) {
  if (bytes < 1024) {
    return fill(tr_text_plural("%s byte", "%s bytes", bytes), {std::to_string(bytes)});
  }
  const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double amount = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // The second condition keeps the index inside the array, so the largest amounts stay in EiB.
  // 1536 bytes never enter the loop and read 1.5 KiB; 1048576 pass it once and read 1.0 MiB.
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
  // The arguments are numbered because the room stands twice in the sentence and a translation may
  // reorder them.
  return fill(with_files ? tr_text("the tree needs %1$s folders and files, more than %2$s of them "
                                   "new, but the file system has room for %2$s more")
                         : tr_text("the tree needs %1$s folders, more than %2$s of them new, but "
                                   "the file system has room for %2$s more"),
              {shown(needed), room_text});
}

std::string byte_refusal(folder_count needed, unsigned long long room) {
  // An empty count has no value to convert into units, so this sentence leaves out the readable
  // amount of what is needed.
  if (!needed) {
    return fill(tr_text("the tree's files need %1$s bytes more, but the file system has %2$s "
                        "bytes free (%3$s)"),
                {shown(needed), std::to_string(room), amount_of_bytes(room)});
  }
  return fill(
      tr_text("the tree's files need %1$s bytes more (%2$s), but the file system has "
              "%3$s bytes free (%4$s)"),
      {shown(needed), amount_of_bytes(*needed), std::to_string(room), amount_of_bytes(room)});
}

std::string tree_fault_message(const gongjv::tree_fault& fault) {
  const std::string path = shown(fault.path);
  // A failed make leaves the switch for the last return, which also serves a value outside the
  // cases.
  switch (fault.step) {
    case gongjv::tree_step::make:
      break;
    case gongjv::tree_step::open:
      return fill(tr_text("cannot open %s: %s"), {path, fault.reason});
    case gongjv::tree_step::list:
      return fill(tr_text("cannot list %s: %s"), {path, fault.reason});
    case gongjv::tree_step::link:
      // A folder's path ends with the separator, a file's does not.
      return fill(fault.path.ends_with('/') || fault.path.ends_with(gongjv::path_separator)
                      ? tr_text("%s is a symbolic link, not a folder")
                      : tr_text("%s is a symbolic link, not a file"),
                  {path});
  }
  return fill(tr_text("cannot make %s: %s"), {path, fault.reason});
}

std::string fewer_threads_message(const gongjv::tree_threads_short& fewer) {
  return fill(tr_text("%1$s of %2$s threads ran: %3$s"),
              {std::to_string(fewer.ran), std::to_string(fewer.wanted), fewer.reason});
}

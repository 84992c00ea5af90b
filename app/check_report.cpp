/*
 * Turns the result of a tree check into lines of text. For each kind of difference that was
 * counted it writes a heading, the examples of that kind and how many more there are, and it ends
 * with what was read and the verdict. A kind's numeric value indexes both the counts and the
 * headings, so the headings must stand in the order of the enumeration.
 */
#include "check_report.h"

#include "shown.h"
#include "translation.h"

using gongjv::detail::fill;
using gongjv::detail::tr_mark_plural;
using gongjv::detail::tr_text;
using gongjv::detail::tr_text_plural;

namespace {

using kind = gongjv::tree_difference_kind;

// The heading of a kind, for a count of one and of more.
constexpr gongjv::detail::marked_plural headings[gongjv::tree_difference_kinds] = {
    tr_mark_plural("%s missing folder:", "%s missing folders:"),
    tr_mark_plural("%s missing file:", "%s missing files:"),
    tr_mark_plural("%s entry that is no part of the tree:",
                   "%s entries that are no part of the tree:"),
    tr_mark_plural("%s entry of the wrong kind:", "%s entries of the wrong kind:"),
    tr_mark_plural("%s file of the wrong size:", "%s files of the wrong size:"),
    tr_mark_plural("%s file of the wrong content:", "%s files of the wrong content:"),
    tr_mark_plural("%s entry that could not be read:", "%s entries that could not be read:"),
};

// The count is used twice: as a number it chooses between the two forms, and as text it fills the
// %s.
std::string counted(const gongjv::detail::marked_plural& forms, unsigned long long count) {
  return fill(tr_text_plural(forms.one, forms.more, count), {std::to_string(count)});
}

// What was found where the tree has a folder or a file, by the names check_tree gives it.
std::string wrong_kind(const std::string& path, const std::string& found, bool folder) {
  // A null pointer marks a pair that is no difference, such as a file where a file is due. The
  // loop below skips it.
  const struct {
    const char* found;
    const char* instead_of_folder;
    const char* instead_of_file;
  } sentences[] = {
      {"a file", gongjv::detail::tr_mark("%s: a file, not a folder"), nullptr},
      {"a folder", nullptr, gongjv::detail::tr_mark("%s: a folder, not a file")},
      {"a symbolic link", gongjv::detail::tr_mark("%s: a symbolic link, not a folder"),
       gongjv::detail::tr_mark("%s: a symbolic link, not a file")},
      {"a special file", gongjv::detail::tr_mark("%s: a special file, not a folder"),
       gongjv::detail::tr_mark("%s: a special file, not a file")},
  };
  for (const auto& sentence : sentences) {
    const char* chosen = folder ? sentence.instead_of_folder : sentence.instead_of_file;
    if (found == sentence.found && chosen) return fill(tr_text(chosen), {path});
  }
  // Reached when the name found is not in the table. The sentence around it is translated, but the
  // name itself is put in as it came.
  return fill(folder ? tr_text("%1$s: %2$s, not a folder") : tr_text("%1$s: %2$s, not a file"),
              {path, found});
}

// The line that names the entry and what is wrong with it.
std::string named(const gongjv::tree_difference& found) {
  const std::string path = shown_whole(found.path);
  // A separator at the end of the path tells that the tree has a folder there, so "out1/" gives
  // "not a folder". It is looked for in the path as found, not in the text made for showing, and
  // the test for empty keeps back() valid.
  const bool folder = !found.path.empty() &&
                      (found.path.back() == '/' || found.path.back() == gongjv::path_separator);
  switch (found.kind) {
    case kind::wrong_kind:
      return wrong_kind(path, found.kind_found, folder);
    case kind::wrong_size:
      return fill(tr_text_plural("%1$s: %2$s byte, not %3$s", "%1$s: %2$s bytes, not %3$s",
                                 found.size_found),
                  {path, std::to_string(found.size_found), std::to_string(found.size_due)});
    case kind::wrong_content:
      return fill(tr_text("%1$s: differs from byte %2$s on"),
                  {path, std::to_string(found.first_offset)});
    case kind::unreadable:
      return fill(tr_text("%s: %s"), {path, found.reason});
    // The other kinds need no more than the path, as their heading already says what is wrong.
    default:
      return path;
  }
}

}  // namespace

std::string check_report(const gongjv::tree_check& check, const std::string& prefix) {
  std::string report;
  unsigned long long differences = 0;
  for (std::size_t at = 0; at < gongjv::tree_difference_kinds; ++at) {
    const auto count = check.counts[at];
    if (count == 0) continue;
    // Added up from the counts, not from the examples, so the verdict takes in differences that
    // are not named.
    differences += count;
    report += prefix + counted(headings[at], count) + "\n";
    unsigned long long shown_here = 0;
    for (const auto& found : check.examples) {
      // The examples are gone through once for each kind, so the lines come out grouped by kind
      // whatever order the examples have.
      if (static_cast<std::size_t>(found.kind) != at) continue;
      report += prefix + "  " + named(found) + "\n";
      ++shown_here;
    }
    // With 12 counted and 5 named, this adds "and 7 more". The comparison also keeps the unsigned
    // subtraction from wrapping.
    if (count > shown_here) {
      report +=
          prefix + "  " + fill(tr_text("and %s more"), {std::to_string(count - shown_here)}) + "\n";
    }
  }
  // TRANSLATORS: the counts of folders, files and bytes read, then the verdict.
  report += prefix +
            fill(tr_text("checked %1$s, %2$s, %3$s: %4$s"),
                 {counted(tr_mark_plural("%s folder", "%s folders"), check.folders),
                  counted(tr_mark_plural("%s file", "%s files"), check.files),
                  counted(tr_mark_plural("%s byte", "%s bytes"), check.bytes),
                  differences == 0
                      ? tr_text("the tree is there exactly")
                      : counted(tr_mark_plural("%s difference", "%s differences"), differences)}) +
            "\n";
  return report;
}

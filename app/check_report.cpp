#include "check_report.h"

#include "shown.h"

namespace {

using kind = gongjv::tree_difference_kind;

// The heading of a kind, for a count of one and of more.
struct heading {
  const char* one;
  const char* more;
};
constexpr heading headings[gongjv::tree_difference_kinds] = {
    {"missing folder", "missing folders"},
    {"missing file", "missing files"},
    {"entry that is no part of the tree", "entries that are no part of the tree"},
    {"entry of the wrong kind", "entries of the wrong kind"},
    {"file of the wrong size", "files of the wrong size"},
    {"file of the wrong content", "files of the wrong content"},
    {"entry that could not be read", "entries that could not be read"},
};

std::string plural(unsigned long long count, const char* one, const char* more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

// What is wrong with the entry, after its path.
std::string found_there(const gongjv::tree_difference& found) {
  const bool folder = !found.path.empty() &&
                      (found.path.back() == '/' || found.path.back() == gongjv::path_separator);
  switch (found.kind) {
    case kind::wrong_kind:
      return ": " + found.kind_found + ", not a " + (folder ? "folder" : "file");
    case kind::wrong_size:
      return ": " + plural(found.size_found, "byte", "bytes") + ", not " +
             std::to_string(found.size_due);
    case kind::wrong_content:
      return ": differs from byte " + std::to_string(found.first_offset) + " on";
    case kind::unreadable:
      return ": " + found.reason;
    default:
      return {};
  }
}

}  // namespace

std::string check_report(const gongjv::tree_check& check, const std::string& prefix) {
  std::string report;
  unsigned long long differences = 0;
  for (std::size_t at = 0; at < gongjv::tree_difference_kinds; ++at) {
    const auto count = check.counts[at];
    if (count == 0) continue;
    differences += count;
    report += prefix + plural(count, headings[at].one, headings[at].more) + ":\n";
    unsigned long long named = 0;
    for (const auto& found : check.examples) {
      if (static_cast<std::size_t>(found.kind) != at) continue;
      report += prefix + "  " + shown_whole(found.path) + found_there(found) + "\n";
      ++named;
    }
    if (count > named) report += prefix + "  and " + std::to_string(count - named) + " more\n";
  }
  report += prefix + "checked " + plural(check.folders, "folder", "folders") + ", " +
            plural(check.files, "file", "files") + ", " + plural(check.bytes, "byte", "bytes") +
            ": " +
            (differences == 0 ? std::string("the tree is there exactly")
                              : plural(differences, "difference", "differences")) +
            "\n";
  return report;
}

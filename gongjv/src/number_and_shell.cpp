#include <algorithm>
#include <gongjv>

#include "platform/platform.h"

namespace gongjv {

namespace {

bool is_separator(char c) {
  // Windows takes either slash in a path.
  return c == path_separator || c == '/';
}

// The length of the folder above folder, with its trailing separators; 0 when there is none.
std::size_t parent_length(const std::string& folder) {
  std::size_t length = folder.size();
  while (length > 0 && is_separator(folder[length - 1])) --length;
  while (length > 0 && !is_separator(folder[length - 1])) --length;
  return length;
}

// The length of the folder below the first length bytes of path, on the way to the whole path.
std::size_t child_length(const std::string& path, std::size_t length) {
  while (length < path.size() && is_separator(path[length])) ++length;
  while (length < path.size() && !is_separator(path[length])) ++length;
  while (length < path.size() && is_separator(path[length])) ++length;
  return length;
}

// Called when path's parent is missing: up to the nearest folder that exists or can be made,
// then down again, one folder a step. A file in the way is met on the climb, and named.
folder_outcome make_with_parents(const std::string& path) {
  using platform::folder_status;
  std::string folder = path;
  platform::folder_attempt attempt{folder_status::missing_parent, {}};
  while (attempt.status == folder_status::missing_parent) {
    const std::size_t parent = parent_length(folder);
    if (parent == 0) break;
    folder.resize(parent);
    attempt = platform::make_folder(folder);
  }
  while ((attempt.status == folder_status::made || attempt.status == folder_status::exists) &&
         folder.size() < path.size()) {
    folder.append(path, folder.size(), child_length(path, folder.size()) - folder.size());
    attempt = platform::make_folder(folder);
  }
  if (attempt.status == folder_status::made || attempt.status == folder_status::exists) {
    return {true, {}, {}};
  }
  return {false, folder,
          attempt.status == folder_status::failed ? attempt.reason
                                                  : "the folder above it cannot be found"};
}

// The nearest of path and the folders above it that exists ("" for the current folder), and
// how many folders below it, path included, are missing.
struct existing_ancestor {
  std::string folder;
  unsigned long long missing = 0;
};

existing_ancestor nearest_existing(const std::string& path) {
  existing_ancestor nearest{path, 0};
  while (!nearest.folder.empty() && !folder_exists(nearest.folder)) {
    ++nearest.missing;
    nearest.folder.resize(parent_length(nearest.folder));
  }
  return nearest;
}

}  // namespace

std::string in_str(long long n) {
  static const std::string digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  // The magnitude of the smallest long long has no long long of its own.
  unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : n;
  std::string text;
  do {
    text += digits[magnitude % 10];
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) text += '-';
  std::reverse(text.begin(), text.end());
  return text;
}

std::string path_fault(const std::string& path) {
  if (path.empty()) return "no folder was named";
  if (path.find('\0') != std::string::npos) return "the path holds a NUL byte";
  return platform::forbidden_character(path);
}

folder_outcome make_folders(const std::string& path) {
  if (auto fault = path_fault(path); !fault.empty()) return {false, path, std::move(fault)};
  const auto attempt = platform::make_folder(path);
  switch (attempt.status) {
    case platform::folder_status::made:
    case platform::folder_status::exists:
      return {true, {}, {}};
    case platform::folder_status::missing_parent:
      return make_with_parents(path);
    case platform::folder_status::failed:
      break;
  }
  return {false, path, attempt.reason};
}

std::string wjcc(std::string folder, std::string name) {
  make_folders(folder);
  return folder + path_separator + name;
}

bool folder_exists(const std::string& path) {
  return path_fault(path).empty() && platform::folder_exists(path);
}

unsigned long long missing_folders(const std::string& path) {
  return nearest_existing(path).missing;
}

std::optional<unsigned long long> free_inodes(const std::string& path) {
  unsigned long long count = 0;
  if (!platform::free_inodes(nearest_existing(path).folder, count)) return std::nullopt;
  return count;
}

bool output_is_terminal() {
  return platform::output_is_terminal();
}

void biaoti(int columns, int lines, std::string title) {
  platform::set_console_size(columns, lines);
  platform::set_title(title);
}

void cd(int milliseconds) {
  platform::sleep_for(milliseconds);
  platform::clear_screen();
}

void de(int attribute) {
  platform::set_text_attribute(static_cast<unsigned short>(attribute));
}

}  // namespace gongjv

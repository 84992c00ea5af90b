// Paths read as text, the same way above the seam and in both back ends.
#pragma once

#include <cstddef>
#include <gongjv>
#include <string_view>

namespace gongjv::platform {

// Windows takes either slash, and a drive letter's colon ends a folder part as a separator does.
constexpr bool is_separator(char c) {
  return c == '/' || (path_separator == '\\' && (c == '\\' || c == ':'));
}

// How much of path names the folder its last name is in, up to and with the last separator:
// "a/b/c" and "a/b/" give 4 ("a/b/"), "/c" 1, "c" 0 (the current folder).
constexpr std::size_t folder_length(std::string_view path) {
  std::size_t length = path.size();
  while (length > 0 && !is_separator(path[length - 1])) --length;
  return length;
}

// The same for the folder above the one path names, whose own trailing separators are no part
// of its name: "a/b/" and "a/b" give 2 ("a/").
constexpr std::size_t parent_length(std::string_view folder) {
  while (!folder.empty() && is_separator(folder.back())) folder.remove_suffix(1);
  return folder_length(folder);
}

// A path as a file's name, for a file where a folder should be: "a/b/" gives "a/b". A root
// keeps its separator.
constexpr std::string_view as_file_name(std::string_view path) {
  const auto trailing = [](char c) { return c == '/' || (path_separator == '\\' && c == '\\'); };
  while (path.size() > 1 && trailing(path.back()) && !(path.size() == 3 && path[1] == ':')) {
    path.remove_suffix(1);
  }
  return path;
}

}  // namespace gongjv::platform

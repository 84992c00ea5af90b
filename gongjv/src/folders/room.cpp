// How much of a tree is missing and how much room its file system has, for the check made
// before a tree is built.
#include <gongjv>

#include "platform/folders.h"
#include "platform/paths.h"

namespace gongjv {
namespace {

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
    nearest.folder.resize(platform::parent_length(nearest.folder));
  }
  return nearest;
}

}  // namespace

unsigned long long missing_folders(const std::string& path) {
  return nearest_existing(path).missing;
}

std::optional<unsigned long long> free_inodes(const std::string& path) {
  unsigned long long count = 0;
  if (!platform::free_inodes(nearest_existing(path).folder, count)) return std::nullopt;
  return count;
}

}  // namespace gongjv

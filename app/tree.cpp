#include "tree.h"

#include <algorithm>
#include <climits>
#include <gongjv>
#include <vector>

int n1 = 0;

namespace {

// Longer than any platform takes, so a walk stops there instead of growing without end.
constexpr std::size_t longest_path = 1 << 16;

constexpr unsigned progress_interval = 256;

walk_outcome request(const std::string& path) {
  auto outcome = gongjv::make_folders(path);
  if (outcome.exists) return {};
  return {false, path, std::move(outcome.reason)};
}

}  // namespace

walk_outcome dfs(int depth, std::string path, const walk_progress& progress) {
  if (depth == 0) return request(path);
  if (depth < 0 || n1 <= 0) return {};

  // The levels entered so far: the index of the folder walked there, and the length of the path
  // above it. One shared path buffer holds the folder being walked.
  struct level {
    int index;
    std::size_t parent_length;
  };
  const std::size_t levels_needed = std::min<std::size_t>(depth, longest_path / 3 + 1);
  std::vector<level> levels;
  levels.reserve(levels_needed);
  levels.push_back({0, path.size()});
  path.reserve(path.size() + levels_needed * (gongjv::in_str(n1).size() + 2));

  unsigned long long reached = 0;
  while (!levels.empty()) {
    auto& current = levels.back();
    if (current.index == n1) {
      levels.pop_back();
      continue;
    }
    ++current.index;
    path.resize(current.parent_length);
    path += 'w';
    path += gongjv::in_str(current.index);
    path += gongjv::path_separator;
    if (++reached % progress_interval == 0 && progress) progress(reached);

    if (levels.size() == static_cast<std::size_t>(depth)) {
      if (auto outcome = request(path); !outcome.complete) return outcome;
    } else if (path.size() > longest_path) {
      auto outcome = request(path);
      if (outcome.complete) outcome = {false, path, "the path is too long"};
      return outcome;
    } else {
      levels.push_back({0, path.size()});
    }
  }
  return {};
}

unsigned long long tree_folders(int depth, int per_folder) {
  if (depth == 0) return 1;
  if (depth < 0 || per_folder <= 0) return 0;
  const auto n = static_cast<unsigned long long>(per_folder);
  if (n == 1) return static_cast<unsigned long long>(depth);
  unsigned long long total = 0;
  unsigned long long layer = 1;
  for (int level = 1; level <= depth; ++level) {
    if (layer > ULLONG_MAX / n) return ULLONG_MAX;
    layer *= n;
    if (total > ULLONG_MAX - layer) return ULLONG_MAX;
    total += layer;
  }
  return total;
}

room_check check_room(int depth, const std::string& location) {
  const auto needed = tree_folders(depth, n1);
  const auto room = gongjv::free_inodes(location);
  if (!room) return {true, needed, 0};
  return {needed <= *room, needed, *room};
}

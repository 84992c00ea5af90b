#include "tree.h"

#include <algorithm>
#include <climits>
#include <gongjv>
#include <utility>
#include <vector>

int n1 = 0;

namespace {

constexpr unsigned progress_interval = 256;

folder_count add(folder_count a, folder_count b) {
  if (!a || !b || *a > ULLONG_MAX - *b) return std::nullopt;
  return *a + *b;
}

walk_outcome request(const std::string& path) {
  auto outcome = gongjv::make_folders(path);
  if (outcome.exists) return {};
  return {false, std::move(outcome.failed_path), std::move(outcome.reason)};
}

enum class next { enter, pass, stop };

// Visits the folders below path, depth first, indices ascending, composing each in the one path
// buffer, without recursion. visit(folder, levels below it) says whether to enter the folder,
// pass it by or stop; a folder of the bottom level is never entered.
template <typename Visit>
void walk(int depth, std::string& path, Visit visit) {
  // The levels entered so far: the index of the folder walked there, and the length of the path
  // above it.
  struct level {
    int index;
    std::size_t parent_length;
  };
  const std::size_t levels_needed = std::min<std::size_t>(depth, longest_path / 3 + 1);
  std::vector<level> levels;
  levels.reserve(levels_needed);
  levels.push_back({0, path.size()});
  path.reserve(path.size() + levels_needed * (gongjv::in_str(n1).size() + 2));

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
    const int below = depth - static_cast<int>(levels.size());
    const next step = visit(std::as_const(path), below);
    if (step == next::stop) return;
    if (step == next::enter && below > 0) levels.push_back({0, path.size()});
  }
}

// The folders below location that do not exist yet, counted until they pass limit.
folder_count missing_below(int depth, std::string location, unsigned long long limit) {
  folder_count missing = 0;
  walk(depth, location, [&](const std::string& folder, int below) {
    if (gongjv::folder_exists(folder)) return next::enter;
    // Nothing below a missing folder can exist.
    missing = add(missing, add(1, tree_folders(below, n1)));
    return missing && *missing <= limit ? next::pass : next::stop;
  });
  return missing;
}

}  // namespace

walk_outcome dfs(int depth, std::string path, const walk_progress& progress) {
  if (depth < 0 || n1 < 0) return {};
  if (depth == 0 || n1 == 0) return request(path);
  walk_outcome outcome;
  unsigned long long reached = 0;
  walk(depth, path, [&](const std::string& folder, int below) {
    if (++reached % progress_interval == 0 && progress) progress(reached);
    if (below == 0) {
      outcome = request(folder);
      return outcome.complete ? next::pass : next::stop;
    }
    if (folder.size() > longest_path) {
      outcome = request(folder);
      if (outcome.complete) outcome = {false, folder, "the path is too long"};
      return next::stop;
    }
    return next::enter;
  });
  return outcome;
}

folder_count tree_folders(int depth, int per_folder) {
  if (depth <= 0 || per_folder <= 0) return 0;
  const auto n = static_cast<unsigned long long>(per_folder);
  if (n == 1) return static_cast<unsigned long long>(depth);
  folder_count total = 0;
  unsigned long long layer = 1;
  for (int level = 1; level <= depth && total; ++level) {
    if (layer > ULLONG_MAX / n) return std::nullopt;
    layer *= n;
    total = add(total, layer);
  }
  return total;
}

room_check check_room(int depth, const std::string& location) {
  if (depth < 0 || n1 < 0) return {};
  // The walk's first folder comes into being with the location's missing folders, in the folder
  // that holds the location, or for a location without a trailing separator, beside it.
  const bool alone = depth == 0 || n1 == 0;
  const std::string first = alone ? location : location + "w1" + gongjv::path_separator;
  const auto room = gongjv::free_inodes(first);
  if (!room) return {};
  const auto made_with_first = gongjv::missing_folders(first);
  if (alone) return {made_with_first <= *room, made_with_first, *room};

  const auto above = made_with_first > 0 ? made_with_first - 1 : 0;  // first is the tree's
  room_check check{true, add(above, tree_folders(depth, n1)), *room};
  if (check.total && *check.total <= check.room) return check;
  // Too big at first sight; but a run over a tree that is partly or wholly there needs only
  // what is missing.
  const auto missing = above <= check.room
                           ? add(above, missing_below(depth, location, check.room - above))
                           : folder_count(above);
  check.fits = missing && *missing <= check.room;
  return check;
}

// The tree builder: the walk over the tree, its census and the room check.
#include <algorithm>
#include <climits>
#include <gongjv>
#include <utility>
#include <vector>

#include "platform/folders.h"
#include "platform/paths.h"

namespace gongjv {
namespace {

using count = std::optional<unsigned long long>;

constexpr unsigned progress_interval = 256;
constexpr std::size_t longest_path = 1 << 16;

count add(count a, count b) {
  if (!a || !b || *a > ULLONG_MAX - *b) return std::nullopt;
  return *a + *b;
}

enum class next { enter, pass, stop };

// Visits the folders below path, depth first, indices ascending, composing each in the one path
// buffer, without recursion. visit(folder, levels below it) says whether to enter the folder,
// pass it by or stop; a folder of the bottom level is never entered.
template <typename Visit>
void walk(const tree_shape& shape, std::string& path, Visit visit) {
  struct level {
    int index;
    std::size_t parent_length;
  };
  const int n = shape.per_folder;
  std::vector<level> levels;
  levels.push_back({0, path.size()});
  while (!levels.empty()) {
    auto& current = levels.back();
    if (current.index == n) {
      levels.pop_back();
      continue;
    }
    ++current.index;
    path.resize(current.parent_length);
    path += 'w';
    path += in_str(current.index);
    path += path_separator;
    const int below = shape.layers - static_cast<int>(levels.size());
    const next step = visit(std::as_const(path), below);
    if (step == next::stop) return;
    if (step == next::enter && below > 0) levels.push_back({0, path.size()});
  }
}

bool alone(const tree_shape& shape) {
  return shape.layers == 0 || shape.per_folder == 0;
}

bool nothing(const tree_shape& shape) {
  return shape.layers < 0 || shape.per_folder < 0;
}

// The folders below the location that do not exist yet, counted until they pass limit.
count missing_below(const tree_shape& shape, unsigned long long limit) {
  count missing = 0;
  std::string path = shape.location;
  walk(shape, path, [&](const std::string& folder, int below) {
    if (folder_exists(folder)) return next::enter;
    // Nothing below a missing folder can exist.
    missing = add(missing, add(1, tree_folders(below, shape.per_folder)));
    return missing && *missing <= limit ? next::pass : next::stop;
  });
  return missing;
}

// The first folder the build makes: the location alone, or the first one of the tree.
std::string first_folder(const tree_shape& shape) {
  return alone(shape) ? shape.location : shape.location + "w1" + path_separator;
}

// The location's folders that are missing, the tree's first folder left out.
unsigned long long missing_above(const tree_shape& shape) {
  const auto with_first = missing_folders(first_folder(shape));
  return alone(shape) || with_first == 0 ? with_first : with_first - 1;
}

}  // namespace

count tree_folders(int layers, int per_folder) {
  if (layers <= 0 || per_folder <= 0) return 0;
  const auto n = static_cast<unsigned long long>(per_folder);
  if (n == 1) return static_cast<unsigned long long>(layers);
  count total = 0;
  unsigned long long layer = 1;
  for (int level = 1; level <= layers && total; ++level) {
    if (layer > ULLONG_MAX / n) return std::nullopt;
    layer *= n;
    total = add(total, layer);
  }
  return total;
}

tree_part part_of_tree(int, int, const tree_share&) {
  return {};
}

tree_result build_tree(const tree_shape& shape, const tree_options& options) {
  tree_result result;
  if (nothing(shape)) return result;
  const auto make = [&](const std::string& folder) {
    auto attempt = platform::make_folder(folder);
    if (attempt.status == platform::folder_status::missing_parent) {
      const auto missing = missing_folders(folder);
      auto outcome = make_folders(folder);
      if (!outcome.exists) {
        result = {false, result.tally, std::move(outcome.failed_path), std::move(outcome.reason)};
        return false;
      }
      result.tally.made += missing;
      return true;
    }
    if (attempt.status == platform::folder_status::failed) {
      result = {false, result.tally, folder, std::move(attempt.reason)};
      return false;
    }
    ++(attempt.status == platform::folder_status::made ? result.tally.made : result.tally.existing);
    return true;
  };
  // The current folder ("") may hold a tree, but is no folder to make.
  if (!shape.location.empty() || alone(shape)) {
    if (auto fault = path_fault(shape.location); !fault.empty()) {
      return {false, {}, shape.location, std::move(fault)};
    }
  }
  if (alone(shape)) {
    make(shape.location);
    return result;
  }
  // The folder that holds the first layer.
  const std::string base(shape.location, 0, platform::folder_length(shape.location));
  if (!base.empty() && !folder_exists(base)) {
    const auto missing = missing_folders(base);
    auto outcome = make_folders(base);
    if (!outcome.exists)
      return {false, {}, std::move(outcome.failed_path), std::move(outcome.reason)};
    result.tally.made += missing;
  }
  std::string path = shape.location;
  unsigned long long reached = 0;
  walk(shape, path, [&](const std::string& folder, int) {
    if (++reached % progress_interval == 0 && options.progress) options.progress(result.tally);
    if (folder.size() > longest_path) {
      result = {false, result.tally, folder, "the path is too long"};
      return next::stop;
    }
    return make(folder) ? next::enter : next::stop;
  });
  return result;
}

tree_census survey_tree(const tree_shape& shape, const tree_share&) {
  tree_census census;
  if (nothing(shape)) return census;
  census.folders = tree_folders(shape.layers, shape.per_folder);
  const auto above = alone(shape) ? missing_folders(shape.location) : missing_above(shape);
  const auto below = alone(shape) ? count(0) : missing_below(shape, ULLONG_MAX);
  census.missing = add(above, below);
  if (census.folders && below) census.existing = *census.folders - *below;
  if (const auto room = free_inodes(first_folder(shape))) {
    census.room = room;
    census.fits = census.missing && *census.missing <= *room;
  }
  return census;
}

tree_room check_tree_room(const tree_shape& shape, const tree_share&) {
  if (nothing(shape)) return {};
  const auto room = free_inodes(first_folder(shape));
  if (!room) return {};
  if (alone(shape)) {
    const auto missing = missing_folders(shape.location);
    return {missing <= *room, missing, *room};
  }
  const auto above = missing_above(shape);
  tree_room check{true, add(above, tree_folders(shape.layers, shape.per_folder)), *room};
  if (check.needed && *check.needed <= check.room) return check;
  // Too big at first sight; but a run over a tree that is partly or wholly there needs only
  // what is missing.
  const auto missing =
      above <= check.room ? add(above, missing_below(shape, check.room - above)) : count(above);
  check.fits = missing && *missing <= check.room;
  return check;
}

}  // namespace gongjv

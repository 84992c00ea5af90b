// The tree builder: the location's own folders, then the walk; the census and the room check.
#include <gongjv>
#include <utility>

#include "folders/tree_shape.h"
#include "folders/walk.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace gongjv {
namespace {

using count = std::optional<unsigned long long>;
using folders::add;

bool alone(const tree_shape& shape) {
  return shape.layers == 0 || shape.per_folder == 0;
}

bool nothing(const tree_shape& shape) {
  return shape.layers < 0 || shape.per_folder < 0;
}

// The folder that holds the first layer: the location, or for one without a trailing
// separator, the folder it is in.
std::string base_of(const tree_shape& shape) {
  return shape.location.substr(0, platform::folder_length(shape.location));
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

tree_part part_of(const tree_shape& shape, const tree_share& share) {
  return part_of_tree(shape.layers, shape.per_folder, share);
}

// The part's folders that exist: none when the folder holding the first layer is missing.
unsigned long long existing_folders(const tree_shape& shape, const tree_share& share) {
  if (!folder_exists(base_of(shape))) return 0;
  return folders::walk_tree(shape, part_of(shape, share), folders::walk_mode::count, {})
      .tally.existing;
}

}  // namespace

tree_result build_tree(const tree_shape& shape, const tree_options& options) {
  if (nothing(shape)) return {};
  // The current folder ("") may hold a tree, but is no folder to make.
  if (!shape.location.empty() || alone(shape)) {
    if (auto fault = path_fault(shape.location); !fault.empty()) {
      return {false, {}, shape.location, std::move(fault)};
    }
  }
  if (alone(shape)) {
    const auto attempt = platform::make_folder(shape.location);
    if (attempt.status == platform::folder_status::made) return {true, {1, 0}, {}, {}};
    if (attempt.status == platform::folder_status::exists) return {true, {0, 1}, {}, {}};
  }
  const std::string base = alone(shape) ? shape.location : base_of(shape);
  unsigned long long made_above = 0;
  if (!base.empty() && !folder_exists(base)) {
    made_above = missing_folders(base);
    auto outcome = make_folders(base);
    if (!outcome.exists) {
      return {false, {}, std::move(outcome.failed_path), std::move(outcome.reason)};
    }
  }
  if (alone(shape)) return {true, {made_above, 0}, {}, {}};
  auto result =
      folders::walk_tree(shape, part_of(shape, options.share), folders::walk_mode::make, options);
  result.tally.made += made_above;
  return result;
}

tree_census survey_tree(const tree_shape& shape, const tree_share& share) {
  tree_census census;
  if (nothing(shape)) return census;
  const auto part = part_of(shape, share);
  census.folders = folders::part_folders(shape.layers, shape.per_folder, part);
  const auto above = missing_above(shape);
  if (!alone(shape)) census.existing = existing_folders(shape, share);
  census.missing = census.folders ? add(above, *census.folders - census.existing) : std::nullopt;
  if (const auto room = free_inodes(first_folder(shape))) {
    census.room = room;
    census.fits = census.missing && *census.missing <= *room;
  }
  return census;
}

tree_room check_tree_room(const tree_shape& shape, const tree_share& share) {
  if (nothing(shape)) return {};
  const auto room = free_inodes(first_folder(shape));
  if (!room) return {};
  const auto above = missing_above(shape);
  if (alone(shape)) return {above <= *room, above, *room};
  const auto folders = folders::part_folders(shape.layers, shape.per_folder, part_of(shape, share));
  tree_room check{true, add(above, folders), *room};
  if (check.needed && *check.needed <= check.room) return check;
  // Too big at first sight; but a run over a tree that is partly or wholly there needs only
  // what is missing.
  check.fits = folders && above + (*folders - existing_folders(shape, share)) <= check.room;
  return check;
}

}  // namespace gongjv

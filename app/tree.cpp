/*
 * Passes the dialogue's depth, location and the shared n1 to the library and reshapes its answers
 * into the program's own types. n1 has to be set before dfs or check_room is called.
 */
#include "tree.h"

#include <utility>

int n1 = 0;

walk_outcome dfs(int depth, std::string path, const walk_progress& progress) {
  gongjv::tree_options options;
  if (progress) {
    options.progress = [&](const gongjv::tree_tally& tally) {
      progress(tally.made + tally.existing);
    };
  }
  auto result = gongjv::build_tree({depth, n1, std::move(path)}, options);
  return {result.complete, std::move(result.failed_path), std::move(result.reason),
          result.failed_step};
}

room_check check_room(int depth, const std::string& location) {
  const auto room = gongjv::check_tree_room({depth, n1, location});
  return {room.fits, room.needed, room.room};
}

folder_count counted_folders(const gongjv::tree_census& census) {
  // Compares before adding, since an unsigned sum would wrap: with 1 existing, a missing count of
  // the largest value gives nothing.
  if (!census.missing || *census.missing > ~0ULL - census.existing) return std::nullopt;
  return census.existing + *census.missing;
}

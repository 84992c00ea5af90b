// The counts of a tree and the share K of M: arithmetic alone, touching no file system.
#include "folders/tree_shape.h"

#include <climits>

namespace gongjv {

using folders::add;
using folders::wide;

// Adds up n + n^2 + ... down to the last layer, the location's own folder left out: 3 layers of 2
// give 2 + 4 + 8 = 14.
std::optional<unsigned long long> tree_folders(int layers, int per_folder) {
  if (layers <= 0 || per_folder <= 0) return 0;
  const auto n = static_cast<unsigned long long>(per_folder);
  // A chain would take one round per layer; from 2 up, the overflow check ends the loop by round
  // 64.
  if (n == 1) return static_cast<unsigned long long>(layers);
  std::optional<unsigned long long> total = 0;
  unsigned long long layer = 1;
  for (int level = 1; level <= layers && total; ++level) {
    if (layer > ULLONG_MAX / n) return std::nullopt;
    layer *= n;
    total = add(total, layer);
  }
  return total;
}

// Shares split one layer into runs of neighbouring folders, each run taking its subtrees along.
// With 3 layers of 2 and 3 shares, layer 2 is split (4 folders) into 0-1, 1-2 and 2-4, ends
// excluded.
tree_part part_of_tree(int layers, int per_folder, const tree_share& share) {
  if (share.count <= 1 || layers <= 0 || per_folder <= 0) return {};
  const auto n = static_cast<unsigned long long>(per_folder);
  // The first layer with count folders, or the last one whose folders 64 bits can number.
  int split = 1;
  unsigned long long folders = n;
  while (folders < share.count && split < layers && folders <= ULLONG_MAX / n) {
    folders *= n;
    ++split;
  }
  // An index past the last share gets an empty range, not an error.
  if (share.index >= share.count) return {split, folders, folders};
  // folders * index / count, in parts that stay within 128 bits.
  const auto whole = folders / share.count, rest = folders % share.count;
  // Rounds down folders * index / count; one share's end is the next one's first, so no folder is
  // lost or taken twice.
  const auto at = [&](unsigned long long index) {
    return static_cast<unsigned long long>(static_cast<wide>(whole) * index +
                                           static_cast<wide>(rest) * index / share.count);
  };
  return {split, at(share.index), at(share.index + 1)};
}

std::optional<unsigned long long> tree_folders(int layers, int per_folder,
                                               const tree_share& share) {
  return folders::part_folders(layers, per_folder, part_of_tree(layers, per_folder, share));
}

namespace folders {

std::optional<unsigned long long> add(std::optional<unsigned long long> a,
                                      std::optional<unsigned long long> b) {
  if (!a || !b || *a > ULLONG_MAX - *b) return std::nullopt;
  return *a + *b;
}

std::optional<unsigned long long> part_folders(int layers, int per_folder, const tree_part& part) {
  if (part.split_layer == 0) return tree_folders(layers, per_folder);
  const auto above = tree_folders(part.split_layer - 1, per_folder);
  // A folder of the split layer and everything beneath it; just 1 when that layer is the last.
  const auto each = add(1, tree_folders(layers - part.split_layer, per_folder));
  const wide below = static_cast<wide>(part.end - part.first) * each.value_or(0);
  if (!each || below > ULLONG_MAX) return std::nullopt;
  return add(above, static_cast<unsigned long long>(below));
}

}  // namespace folders
}  // namespace gongjv

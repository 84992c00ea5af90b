// Counting within a tree, beside the public tree_folders and part_of_tree.
#pragma once

#include <gongjv>
#include <optional>

namespace gongjv::folders {

// A folder's number within its layer: a layer may hold more than 64 bits count, when a share's
// layer is multiplied down to the workers' layer.
__extension__ typedef unsigned __int128 wide;

// a + b; nothing when either is nothing or the sum passes 64 bits.
std::optional<unsigned long long> add(std::optional<unsigned long long> a,
                                      std::optional<unsigned long long> b);

// The folders of a part (see part_of_tree), the shared layers above it included.
std::optional<unsigned long long> part_folders(int layers, int per_folder, const tree_part& part);

}  // namespace gongjv::folders

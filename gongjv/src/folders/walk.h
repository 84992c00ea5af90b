// The walk over a tree by folder handles, on one thread or several sharing its subtrees.
#pragma once

#include <gongjv>
#include <string>

namespace gongjv::folders {

// make: make what is missing (a build); otherwise count what exists (a census).
enum class walk_mode { make, count };

// Walks the part of the tree below shape.location's folder, which exists. The tally's
// existing counts the part's folders found; made those made.
tree_result walk_tree(const tree_shape& shape, const tree_part& part, walk_mode mode,
                      const tree_options& options);

}  // namespace gongjv::folders

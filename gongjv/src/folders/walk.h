// The walk over a tree by folder handles, on one thread or several sharing its subtrees.
#pragma once

#include <gongjv>

namespace gongjv::folders {

// Makes what is missing of the part of the tree below shape.location's folder, which exists.
// The tally's existing counts the part's folders found; made those made.
tree_result make_tree(const tree_shape& shape, const tree_part& part, const tree_options& options);

// Adds to census the part's folders that exist below shape.location's folder, and what a build
// would stop at there; nothing is made.
void count_tree(const tree_shape& shape, const tree_part& part, tree_census& census);

}  // namespace gongjv::folders

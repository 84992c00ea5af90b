// Which folders of a tree hold its files, which share makes those of the folders every share
// has, and every file's path: what the walk makes, and what counts and lists of files go by.
#pragma once

#include <functional>
#include <gongjv>
#include <optional>
#include <string>
#include <string_view>

#include "folders/tree_shape.h"

namespace gongjv::folders {

// Whether the folders at depth (the location's at 0, which holds none) hold files.
bool holds_files(const tree_shape& shape, int depth);

// Whether the part makes the files of the folder numbered number at depth: a folder of its own
// share, or of the layers above it that every share has when the first folder below it in the
// split layer is its own, so that the shares together make every file once.
bool makes_files(const tree_shape& shape, const tree_part& part, int depth, wide number);

// The files of the part (see makes_files), nothing past 64 bits.
std::optional<unsigned long long> part_files(const tree_shape& shape, const tree_part& part);

// The path of file index (from 1) in the folder whose relative path is folder ("" or ending in
// '/'): "w1/w3/f2".
std::string file_path(std::string_view folder, unsigned long long index);

// Calls each with the path of every file the part makes (see tree_file_size), in the order of a
// walk on one thread: depth first, a folder's files before its folders. Pure.
void each_tree_file(const tree_shape& shape, const tree_part& part,
                    const std::function<void(std::string_view path)>& each);

// The bytes of the part's files, nothing past 64 bits: count times the size for one size,
// otherwise each file's size summed.
std::optional<unsigned long long> part_bytes(const tree_shape& shape, const tree_part& part);

}  // namespace gongjv::folders

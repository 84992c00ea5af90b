// The folder tree of the dialogue: n1 folders w1 .. wn1 in every folder, depth layers deep, built
// by the library's tree builder.
#pragma once

#include <cstddef>
#include <functional>
#include <gongjv>
#include <optional>
#include <string>

// The number of sub-folders in each folder; set by the dialogue before the walk.
extern int n1;

// No answer is longer: a longer location could not be made anywhere.
inline constexpr std::size_t longest_path = 1 << 16;

// Where the walk stopped: complete, or the folder it could not make, open or list, or found a
// symbolic link in the place of, and why.
struct walk_outcome {
  bool complete = true;
  std::string failed_path;
  std::string reason;
  gongjv::tree_step failed_step = gongjv::tree_step::make;
};

// Told how many folders of the tree the walk has reached, every few hundred folders.
using walk_progress = std::function<void(unsigned long long folders_reached)>;

// Makes the tree of n1 folders per folder below path (see gongjv::build_tree); stops at the
// first folder that cannot be made.
walk_outcome dfs(int depth, std::string path, const walk_progress& progress = {});

// A number of folders; nothing when it passes the largest unsigned long long.
using folder_count = std::optional<unsigned long long>;

// The folders the tree needs against the free inodes of its file system (see
// gongjv::check_tree_room).
struct room_check {
  bool fits = true;    // also when the file system does not say
  folder_count total;  // the tree's folders and the location's missing ones, said or not
  unsigned long long room = 0;
};
room_check check_room(int depth, const std::string& location);

// The folders a dry run counts, there and to be made, the location's missing ones among them, as
// the progress line, the room check and --stats count them.
folder_count counted_folders(const gongjv::tree_census& census);

// The folder tree: n1 folders w1 .. wn1 in every folder, depth layers deep.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// The number of sub-folders in each folder; set by the dialogue before the walk.
extern int n1;

// Longer than any platform takes, so a walk stops there instead of growing without end.
inline constexpr std::size_t longest_path = 1 << 16;

// Where the walk stopped: complete, or the folder it could not make and the system's reason.
struct walk_outcome {
  bool complete = true;
  std::string failed_path;
  std::string reason;
};

// Told how many folders of the tree the walk has reached, every few hundred folders.
using walk_progress = std::function<void(unsigned long long folders_reached)>;

// Makes the tree below path, depth first, indices ascending: one request per bottom-level
// folder, whose missing parents come with it. With depth 0 or n1 0 the tree is path alone, and
// that is requested; a negative depth or n1 makes nothing. path is joined to the first level as
// it stands, so without a trailing separator the first level lies beside it. Stops at the first
// folder that cannot be made.
walk_outcome dfs(int depth, std::string path, const walk_progress& progress = {});

// A number of folders; nothing when it passes the largest unsigned long long.
using folder_count = std::optional<unsigned long long>;

// The number of folders of the tree below its location: 0 when the tree is the location alone.
folder_count tree_folders(int depth, int per_folder);

// The folders the tree needs against the free inodes of the file system that holds, or would
// hold, the walk's first folder (inside the location, or beside it without a trailing
// separator), before anything is made. The location's own missing folders count too; when the
// whole tree does not fit, the folders that exist already are counted and left out, so that it
// is refused only when more than room are new.
struct room_check {
  bool fits = true;    // also when the file system does not say
  folder_count total;  // the tree's folders and the location's missing ones
  unsigned long long room = 0;
};
room_check check_room(int depth, const std::string& location);

// The folder tree: n1 folders w1 .. wn1 in every folder, depth layers deep.
#pragma once

#include <functional>
#include <string>

// The number of sub-folders in each folder; set by the dialogue before the walk.
extern int n1;

// Where the walk stopped: complete, or the folder it could not make and the system's reason.
struct walk_outcome {
  bool complete = true;
  std::string failed_path;
  std::string reason;
};

// Told how many folders of the tree the walk has reached, every few hundred folders.
using walk_progress = std::function<void(unsigned long long folders_reached)>;

// Makes the tree below path, depth first, indices ascending: one request per bottom-level
// folder, whose missing parents come with it; depth 0 requests path itself. path is joined to
// the first level as it stands, so without a trailing separator the first level lies beside it.
// Stops at the first folder that cannot be made.
walk_outcome dfs(int depth, std::string path, const walk_progress& progress = {});

// The number of folders of the tree (1 for depth 0: the location itself), saturating.
unsigned long long tree_folders(int depth, int per_folder);

// The folders the tree needs against the free inodes of the file system that would hold it.
struct room_check {
  bool fits = true;  // also when the file system does not say
  unsigned long long needed = 0;
  unsigned long long room = 0;
};
room_check check_room(int depth, const std::string& location);

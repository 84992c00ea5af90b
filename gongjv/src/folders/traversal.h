// What every walk over a tree shares, whatever it does with the folders (the build, the census,
// the check): the threads, how many folder handles each may hold and which subtrees each takes,
// and the paths it names.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <gongjv>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "folders/tree_shape.h"
#include "platform/folders.h"

namespace gongjv::folders {

// Folder handles open at once, all threads together, below the 64 a walk may hold: a thread
// keeps those of the folders whose later siblings are still to come, and past its share closes
// the shallowest, to open it again by name should the walk come back to it.
inline constexpr unsigned handle_budget = 40;

// The path of the folder that names gives (the index of each folder from the first layer
// down), as location joins it, each name ending in the separator; for a message, so its middle
// is left out when it is very deep.
std::string shown_path(const std::string& location, const std::vector<int>& names);

// What the threads of one walk share, whatever the walk does with its folders.
struct walk_threads {
  std::atomic<bool> stop{false};
  unsigned handles_per_thread = handle_budget;
  std::optional<tree_threads_short> fewer_threads;
  std::mutex failure_lock;
  std::exception_ptr escaped;  // the first exception a thread threw, for the caller's thread

  // Runs part of the walk on this thread; what it throws stops the walk, to be rethrown once
  // every thread has ended.
  template <typename Work>
  void guarded(Work&& work) {
    try {
      work();
    } catch (...) {
      std::lock_guard hold(failure_lock);
      if (!escaped) escaped = std::current_exception();
      stop = true;
    }
  }

  // A layer ran on fewer threads than it wanted; the fewest are told.
  void short_of_threads(unsigned ran, unsigned wanted, std::string reason);
};

// A subtree handed to a thread: folder number (from 0, depth first) of its layer at depth
// (at least 1), with the folder itself, walked down to depth limit.
struct subtree {
  int depth = 1;
  wide number = 0;
  int limit = 1;
};

// How a walk's threads go over the part of the tree below its location's folder, which the
// caller holds open. alone walks the whole part on the calling thread, depth first, indices
// ascending (down to the tree's last layer; at part.split_layer only the part's folders). Each
// thread of a shared walk runs each_thread once, which walks the subtrees that take() hands it
// until it hands none; the layers above the threads' layer are shared too, one layer after the
// other, each folder of them a subtree of its own (limit its depth). Threads that cannot be had
// leave the walk to those that could (fewer_threads says so); what a thread throws stops the walk
// and is left in escaped once every thread has ended, for the caller to rethrow.
struct walk_plan {
  std::function<void()> alone;
  std::function<void(const std::function<std::optional<subtree>()>& take)> each_thread;
};
void share_walk(walk_threads& threads, const tree_shape& shape, const tree_part& part,
                unsigned jobs_asked, const walk_plan& plan);

// Child name of parent, opened. Out of descriptors, the thread lets go of the folders it holds on
// its stack but parent and base (close(level) closes one), to open them again by name when it
// comes back to them, and tries once more.
template <typename Stack, typename Close>
platform::open_folder* open_child(platform::open_folder& parent, const std::string& name,
                                  const platform::open_folder* base, Stack& stack, Close&& close,
                                  platform::folder_failure& why) {
  platform::open_folder* folder = platform::open_folder_in(parent, name, why);
  if (folder || why.error != std::errc::too_many_files_open) return folder;
  bool let_go = false;
  for (auto& level : stack) {
    if (level.folder && level.folder != &parent && level.folder != base) {
      close(level);
      let_go = true;
    }
  }
  return let_go ? platform::open_folder_in(parent, name, why) : nullptr;
}

}  // namespace gongjv::folders

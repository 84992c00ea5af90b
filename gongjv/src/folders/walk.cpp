#include "folders/walk.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "folders/content.h"
#include "folders/files_of_tree.h"
#include "folders/traversal.h"
#include "folders/tree_shape.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "translation.h"

namespace gongjv::folders {
namespace {

// make: make what is missing (a build); otherwise count what exists (a census).
enum class walk_mode { make, count };

using platform::open_folder;
// A folder closed when its holder goes, however it goes.
using folder_handle = std::unique_ptr<open_folder, decltype(&platform::close_folder)>;

// Faults a census names; the rest it counts.
constexpr std::size_t faults_named = 10;
// The most of a file's content filled and written at once: a small file takes one write.
constexpr std::size_t chunk_size = 64 * 1024;

using platform::entry_kind;

// What every thread of one walk shares.
struct walk_state : walk_threads {
  walk_state(const tree_shape& tree, walk_mode how, const tree_options& given)
      : shape(tree), mode(how), options(given) {}
  const tree_shape& shape;
  walk_mode mode;
  const tree_options& options;
  tree_part part;
  std::string prefix;  // the first layer's names begin with it: "out" for the location "t/out"
  open_folder* base = nullptr;

  std::optional<tree_result> failure;
  tree_census faults_found;  // a census's faults
  std::atomic<unsigned long long> made{0}, existing{0};
  // Files: made (or completed), there whole, there cut short; bytes written, and those there.
  std::atomic<unsigned long long> files_made{0}, files_existing{0}, files_short{0};
  std::atomic<unsigned long long> bytes_made{0}, bytes_there{0};
  std::mutex progress_lock;

  tree_tally tally() const {
    return {made.load(), existing.load(), files_made.load(), files_existing.load(),
            bytes_made.load()};
  }

  // A build stops at its first fault; a census counts it and goes on past the folder.
  void fault(tree_step step, std::string path, platform::folder_failure why) {
    why.reason = detail::tr_text_reason(why.reason);
    if (step == tree_step::make && why.error == platform::file_in_the_way().error) {
      path = platform::as_file_name(path);
    }
    std::lock_guard hold(failure_lock);
    if (mode == walk_mode::make) {
      if (!failure) {
        failure = tree_result{false, {}, std::move(path), std::move(why.reason), why.error, step};
      }
      stop = true;
      return;
    }
    auto& census = faults_found;
    ++(step == tree_step::make || step == tree_step::link ? census.in_the_way : census.unexamined);
    if (census.faults.size() < faults_named) {
      census.faults.push_back({step, std::move(path), std::move(why.reason)});
    }
  }
};

// The name of folder index in a folder at depth (the location's folder at 0).
std::string name_of(const walk_state& walk, int depth, int index) {
  return (depth == 0 ? walk.prefix : std::string()) + 'w' + in_str(index);
}

// The index that name gives a folder in a folder at depth, or 0 for a name of no tree folder.
int index_of(const walk_state& walk, int depth, std::string_view name) {
  const std::size_t start = depth == 0 ? walk.prefix.size() : 0;
  if (name.compare(0, start, walk.prefix, 0, start) != 0 || name.size() < start + 2 ||
      name[start] != 'w' || name[start + 1] == '0' || name.size() - start > 11) {
    return 0;
  }
  long long index = 0;
  for (std::size_t at = start + 1; at < name.size(); ++at) {
    if (name[at] < '0' || name[at] > '9') return 0;
    index = index * 10 + (name[at] - '0');
  }
  return index <= walk.shape.per_folder ? static_cast<int>(index) : 0;
}

// One thread's depth-first walk. The stack holds the folders whose children are being worked;
// a folder whose last child is entered leaves it, so a chain of single folders holds one.
class walker {
 public:
  explicit walker(walk_state& walk) : walk_(walk) {}
  walker(const walker&) = delete;
  walker& operator=(const walker&) = delete;
  ~walker() {
    for (auto& level : stack_) close(level);
    publish();
  }

  // Walks below the location's folder, down to depth limit; at restrict_depth only the folders
  // numbered first to end - 1 of that layer.
  void walk_from_base(int limit, int restrict_depth, wide first, wide end) {
    limit_ = limit;
    restrict_depth_ = restrict_depth;
    first_ = first;
    end_ = end;
    root_names_.clear();
    if (limit <= 0) return;
    push({0, 0, 0, 0, walk_.base, false, 0, 0}, false);
    run();
    while (!stack_.empty()) pop();
  }

  // The subtree of folder number at depth (at least 1), with the folder itself, down to depth
  // limit.
  void walk_subtree(int depth, wide number, int limit) {
    limit_ = limit;
    restrict_depth_ = -1;
    const auto n = static_cast<wide>(walk_.shape.per_folder);
    root_names_.assign(static_cast<std::size_t>(depth), 0);
    for (int at = depth; at >= 1; --at, number /= n) {
      root_names_[static_cast<std::size_t>(at - 1)] = static_cast<int>(number % n) + 1;
    }
    const int index = root_names_.back();
    root_names_.pop_back();
    open_folder* parent = open_path(depth - 1);
    if (!parent) return;
    folder_handle held_parent(parent != walk_.base ? parent : nullptr, platform::close_folder);
    const std::string name = name_of(walk_, depth - 1, index);
    const auto found = settle(*parent, depth - 1, name, false);
    const bool files_here =
        holds_files(walk_.shape, depth) && makes_files(walk_.shape, walk_.part, depth, number);
    open_folder* folder = nullptr;
    platform::folder_failure why;
    if (found && (depth < limit_ || files_here)) {
      folder = open_child(*parent, name, why);
      if (!folder) cannot_open(*parent, depth - 1, index, std::move(why));
    }
    held_parent.reset();
    if (!folder) return;
    root_names_.push_back(index);
    if (files_here) settle_files(*folder, root_names_);
    if (depth >= limit_ || walk_.stop) {
      platform::close_folder(folder);
      return;
    }
    push({depth, 0, number, 0, folder, *found == fresh, 0, 0}, true);
    run();
    while (!stack_.empty()) pop();
  }

 private:
  struct level {
    int depth;
    int child;  // the child being worked; 0 before the first
    wide number;
    int last;                         // the last child to work
    open_folder* folder;              // null once closed to stay within the budget
    bool fresh;                       // made by this walk, so empty
    std::size_t found_at, found_end;  // in found_: the children there, ascending
  };
  enum settled { fresh, there };

  walk_state& walk_;
  int limit_ = 0, restrict_depth_ = -1;
  wide first_ = 0, end_ = 1;
  std::vector<int> root_names_;  // the names above a subtree's root, and its own
  std::vector<level> stack_;
  std::vector<int> found_;
  unsigned open_ = 0;
  unsigned long long made_ = 0, existing_ = 0, since_report_ = 0;
  unsigned long long files_made_ = 0, files_existing_ = 0, files_short_ = 0;
  unsigned long long bytes_made_ = 0, bytes_there_ = 0;
  std::vector<char> chunk_;  // a file's content on its way out

  void close(level& at) {
    if (at.folder && at.folder != walk_.base) {
      platform::close_folder(at.folder);
      --open_;
    }
    at.folder = nullptr;
  }

  // Counts of this thread join the walk's, and the progress is told now and then.
  void publish() {
    walk_.made += made_;
    walk_.existing += existing_;
    walk_.files_made += files_made_;
    walk_.files_existing += files_existing_;
    walk_.files_short += files_short_;
    walk_.bytes_made += bytes_made_;
    walk_.bytes_there += bytes_there_;
    made_ = existing_ = files_made_ = files_existing_ = files_short_ = 0;
    bytes_made_ = bytes_there_ = 0;
  }
  void count(bool made) {
    ++(made ? made_ : existing_);
    report_now_and_then();
  }
  void report_now_and_then() {
    if (++since_report_ < tree_options::progress_interval) return;
    since_report_ = 0;
    publish();
    if (walk_.options.progress && walk_.progress_lock.try_lock()) {
      walk_.options.progress(walk_.tally());
      walk_.progress_lock.unlock();
    }
  }

  // The index of each folder from depth 1 down to depth: a depth the stack no longer holds was
  // left at its last child.
  std::vector<int> names_to(int depth) const {
    std::vector<int> names(root_names_);
    if (static_cast<int>(names.size()) > depth) names.resize(static_cast<std::size_t>(depth));
    auto level = stack_.begin();
    while (static_cast<int>(names.size()) < depth) {
      const int above = static_cast<int>(names.size());
      while (level != stack_.end() && level->depth < above) ++level;
      names.push_back(level != stack_.end() && level->depth == above ? level->child
                                                                     : walk_.shape.per_folder);
    }
    return names;
  }

  // The folder's path for a message; with index, the path of that child of the folder.
  std::string path_of(std::vector<int> names, int index = 0) const {
    if (index > 0) names.push_back(index);
    return shown_path(walk_.shape.location, names);
  }

  // The folder's path relative to the folder the first layer lies in, '/' after each name.
  std::string relative_path(const std::vector<int>& names) const {
    std::string path;
    for (std::size_t at = 0; at < names.size(); ++at) {
      if (at == 0) path += walk_.prefix;
      path += 'w' + in_str(names[at]) + '/';
    }
    return path;
  }

  // The files of the folder at the end of names, held open as folder: made where missing, a
  // file cut short completed from its end; a census counts what is there. False when the census
  // could not look inside the folder.
  bool settle_files(open_folder& folder, const std::vector<int>& names) {
    const std::string folder_path = relative_path(names);
    const tree_files& files = walk_.shape.files;
    for (unsigned long long index = 1; index <= files.count; ++index) {
      if (walk_.stop.load(std::memory_order_relaxed)) return true;
      const std::string path = file_path(folder_path, index);
      const auto key = key_of_file(files.seed, path);
      const auto size = size_of_file(key, files.smallest, files.largest);
      const std::string name = file_path({}, index);
      if (walk_.mode == walk_mode::count) {
        if (!look_at(folder, names, name, size)) return false;
      } else {
        const auto attempt = platform::make_file_in(folder, name);
        if (attempt.status == platform::folder_status::made) {
          if (!write_content(attempt.handle, key, 0, size, names, name)) return true;
          ++files_made_;
        } else if (attempt.status == platform::folder_status::exists) {
          if (!complete(folder, names, name, key, size)) return true;
        } else {
          file_fault(tree_step::make, names, name, attempt.failure);
          return true;
        }
      }
      report_now_and_then();
    }
    return true;
  }

  void file_fault(tree_step step, const std::vector<int>& names, const std::string& name,
                  platform::folder_failure why) {
    walk_.fault(step, path_of(names) + name, std::move(why));
  }

  // A file of the wrong size or kind where a file of the tree should be, told by what it is.
  void file_in_the_way(const std::vector<int>& names, const std::string& name,
                       const platform::file_look& found, std::uint64_t size) {
    if (found.kind == entry_kind::link) {
      file_fault(tree_step::link, names, name,
                 {"is a symbolic link, not a file",
                  std::make_error_code(std::errc::too_many_symbolic_link_levels)});
    } else if (!found.regular) {
      file_fault(tree_step::make, names, name,
                 {detail::tr_mark("something other than a file is in its place"),
                  std::make_error_code(std::errc::file_exists)});
    } else {
      file_fault(tree_step::make, names, name,
                 {detail::fill(detail::tr_text("a file of %1$s bytes is in its place, longer "
                                               "than %2$s"),
                               {std::to_string(found.size), std::to_string(size)}),
                  std::make_error_code(std::errc::file_exists)});
    }
  }

  // A census: what stands at a file's name. False when the folder may not be looked inside
  // (as mode 0 or 0600 keep it): one folder not looked inside, its files and folders not looked
  // at, rather than each file a fault of its own.
  bool look_at(open_folder& folder, const std::vector<int>& names, const std::string& name,
               std::uint64_t size) {
    platform::folder_failure why;
    const auto found = platform::look_at_file(folder, name, why);
    if (found.kind == entry_kind::missing) return true;
    if (found.kind == entry_kind::unknown) {
      if (why.error == std::errc::permission_denied) {
        walk_.fault(tree_step::list, path_of(names), std::move(why));
        return false;
      }
      file_fault(tree_step::open, names, name, std::move(why));
    } else if (!found.regular || found.size > size) {
      file_in_the_way(names, name, found, size);
    } else {
      ++(found.size == size ? files_existing_ : files_short_);
      bytes_there_ += found.size;
    }
    return true;
  }

  // A file that was there: whole, or cut short by an interrupted run and completed from its
  // end, since its bytes up to there are the ones a run writes; anything else stops the build.
  bool complete(open_folder& folder, const std::vector<int>& names, const std::string& name,
                const file_key& key, std::uint64_t size) {
    platform::folder_failure why;
    const auto found = platform::look_at_file(folder, name, why);
    if (found.kind == entry_kind::unknown || found.kind == entry_kind::missing) {
      file_fault(
          tree_step::make, names, name,
          found.kind == entry_kind::missing
              ? platform::folder_failure{detail::tr_mark("it vanished"),
                                         std::make_error_code(std::errc::no_such_file_or_directory)}
              : std::move(why));
      return false;
    }
    if (!found.regular || found.size > size) {
      file_in_the_way(names, name, found, size);
      return false;
    }
    if (found.size == size) {
      ++files_existing_;
      return true;
    }
    std::uint64_t there = 0;
    const auto handle = platform::open_file_at_end(folder, name, there, why);
    if (handle == platform::no_file) {
      file_fault(tree_step::make, names, name, std::move(why));
      return false;
    }
    if (there > size) {
      platform::close_file(handle);
      file_in_the_way(names, name, {entry_kind::other, true, there}, size);
      return false;
    }
    if (!write_content(handle, key, there, size, names, name)) return false;
    ++files_made_;
    return true;
  }

  // Writes the file's bytes from offset to its size, then closes it; false when the walk
  // stops there.
  bool write_content(platform::file handle, const file_key& key, std::uint64_t offset,
                     std::uint64_t size, const std::vector<int>& names, const std::string& name) {
    std::error_code error;
    if (offset < size && chunk_.empty()) chunk_.resize(chunk_size);
    for (std::uint64_t at = offset; at < size && !error; at += chunk_size) {
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size, size - at));
      fill_content(key, at, chunk_.data(), length);
      error = platform::write_all(handle, reinterpret_cast<const unsigned char*>(chunk_.data()),
                                  length);
      if (!error) bytes_made_ += length;
    }
    const auto closed = platform::close_file(handle);
    if (!error) error = closed;
    if (!error) return true;
    file_fault(tree_step::make, names, name, {error.message(), error});
    return false;
  }

  open_folder* open_child(open_folder& parent, const std::string& name,
                          platform::folder_failure& why) {
    return folders::open_child(
        parent, name, walk_.base, stack_, [this](auto& level) { close(level); }, why);
  }

  // The folder at depth opened from the location's folder by its names (the base at 0).
  open_folder* open_path(int depth) {
    const auto names = names_to(depth);
    open_folder* folder = walk_.base;
    folder_handle held(nullptr, platform::close_folder);  // the folder on the way, not the base
    for (int at = 0; at < depth; ++at) {
      platform::folder_failure why;
      open_folder* next = open_child(*folder, name_of(walk_, at, names[at]), why);
      if (!next) {
        cannot_open(*folder, at, names[at], std::move(why));
        return nullptr;
      }
      held.reset(next);
      folder = next;
    }
    held.release();
    return folder;
  }

  // Makes sure the folder name in parent (at depth parent_depth) is there: made or found.
  // Nothing when the walk stops there, or in a census when it is missing.
  std::optional<settled> settle(open_folder& parent, int parent_depth, const std::string& name,
                                bool listed_there) {
    if (listed_there) {
      count(false);
      return there;
    }
    const int index = index_of(walk_, parent_depth, name);
    if (walk_.mode == walk_mode::count) {
      platform::folder_failure unseen;
      const auto kind = platform::entry_in(parent, name, unseen);
      if (kind != entry_kind::folder) {
        in_the_way(parent_depth, index, kind);
        return std::nullopt;
      }
      count(false);
      return there;
    }
    const auto attempt = platform::make_folder_in(parent, name);
    switch (attempt.status) {
      case platform::folder_status::made:
        count(true);
        return fresh;
      case platform::folder_status::exists:
        count(false);
        return there;
      case platform::folder_status::link:
        in_the_way(parent_depth, index, entry_kind::link);
        return std::nullopt;
      default:
        walk_.fault(tree_step::make, path_of(names_to(parent_depth), index), attempt.failure);
        return std::nullopt;
    }
  }

  // A file or a symbolic link where child index of a folder at parent_depth should be, noted
  // (nothing for a name that is free or cannot be looked at).
  void in_the_way(int parent_depth, int index, entry_kind kind) {
    if (kind == entry_kind::link) {
      walk_.fault(tree_step::link, path_of(names_to(parent_depth), index),
                  {symbolic_link_in_the_tree,
                   std::make_error_code(std::errc::too_many_symbolic_link_levels)});
    } else if (kind == entry_kind::other) {
      walk_.fault(tree_step::make, path_of(names_to(parent_depth), index),
                  platform::file_in_the_way());
    }
  }

  // Child index of parent, at parent_depth, could not be opened: a link or a file put in its place
  // after it was looked at (the open says only "Not a directory") is named as what it is.
  void cannot_open(open_folder& parent, int parent_depth, int index, platform::folder_failure why) {
    platform::folder_failure unseen;
    const auto kind = platform::entry_in(parent, name_of(walk_, parent_depth, index), unseen);
    if (kind == entry_kind::link || kind == entry_kind::other) {
      in_the_way(parent_depth, index, kind);
    } else {
      walk_.fault(tree_step::open, path_of(names_to(parent_depth), index), std::move(why));
    }
  }

  // Enters a folder: reads which of its children are there, unless it was just made.
  void push(level entry, bool counted_open) {
    if (counted_open) ++open_;
    try {
      entry.found_at = entry.found_end = found_.size();
      if (entry.depth == restrict_depth_ - 1) {
        // Of its children, those numbered first_ to end_ - 1 in their layer.
        const wide n = static_cast<wide>(walk_.shape.per_folder), start = entry.number * n;
        entry.child = first_ > start ? static_cast<int>(std::min(first_ - start, n)) : 0;
        entry.last = end_ > start ? static_cast<int>(std::min(end_ - start, n)) : 0;
      } else {
        entry.last = walk_.shape.per_folder;
      }
      if (!entry.fresh) find_children(entry);
      stack_.push_back(entry);
    } catch (...) {
      close(entry);  // off the stack, where the walker's end would close it
      throw;
    }
    keep_within_budget();
  }

  // The children of the folder that are there, ascending in found_. A folder that cannot be
  // looked into has its children skipped, having stopped a build or been noted by a census.
  void find_children(level& entry) {
    platform::folder_failure why;
    const auto read = platform::list_folder(
        *entry.folder,
        [&](std::string_view name, entry_kind kind) {
          const int index = index_of(walk_, entry.depth, name);
          if (index == 0) return true;
          if (kind == entry_kind::unknown) {
            kind = platform::entry_in(*entry.folder, std::string(name), why);
          }
          if (kind != entry_kind::folder) {
            // A build finds what is in the way when it tries to make the folder.
            if (walk_.mode == walk_mode::count && index > entry.child && index <= entry.last) {
              in_the_way(entry.depth, index, kind);
            }
            return true;
          }
          found_.push_back(index);
          // Once every child is found, the rest of the listing cannot matter.
          return found_.size() - entry.found_at < static_cast<std::size_t>(walk_.shape.per_folder);
        },
        why);
    if (read == platform::listing::failed) {
      walk_.fault(tree_step::list, path_of(names_to(entry.depth)), std::move(why));
      entry.child = entry.last;
      return;
    }
    // Entered but not read: a build makes each child by name, as in a folder it has just made; a
    // census looks each up.
    if (read == platform::listing::not_permitted && walk_.mode == walk_mode::count) {
      look_up_children(entry);
    }
    entry.found_end = found_.size();
    std::sort(found_.begin() + static_cast<long>(entry.found_at), found_.end());
    if (walk_.mode == walk_mode::count) note_refusal_to_make(entry);
  }

  // A census that finds children of the folder missing notes it when the folder would refuse
  // them (a read-only mount, no permission), naming the first, where a build would stop.
  void note_refusal_to_make(const level& entry) {
    const auto found = [&](int index) {
      return std::binary_search(found_.begin() + static_cast<long>(entry.found_at), found_.end(),
                                index);
    };
    int index = entry.child + 1;
    while (index <= entry.last && found(index)) ++index;
    platform::folder_failure refusal;
    if (index > entry.last || !platform::refuses_new_folders(*entry.folder, refusal)) return;
    // Children not found may be files or links in the way, named already.
    for (; index <= entry.last; ++index) {
      platform::folder_failure unseen;
      if (!found(index) && platform::entry_in(*entry.folder, name_of(walk_, entry.depth, index),
                                              unseen) == entry_kind::missing) {
        walk_.fault(tree_step::make, path_of(names_to(entry.depth), index), std::move(refusal));
        return;
      }
    }
  }

  void look_up_children(level& entry) {
    for (int index = entry.child + 1; index <= entry.last; ++index) {
      platform::folder_failure why;
      const auto kind = platform::entry_in(*entry.folder, name_of(walk_, entry.depth, index), why);
      if (kind == entry_kind::unknown) {
        found_.resize(entry.found_at);
        walk_.fault(tree_step::list, path_of(names_to(entry.depth)), std::move(why));
        entry.child = entry.last;
        return;
      }
      if (kind == entry_kind::folder) {
        found_.push_back(index);
      } else {
        in_the_way(entry.depth, index, kind);
      }
    }
  }

  void pop() {
    found_.resize(stack_.back().found_at);
    close(stack_.back());
    stack_.pop_back();
  }

  void keep_within_budget() {
    if (open_ <= walk_.handles_per_thread) return;
    for (auto& level : stack_) {
      if (level.folder && level.folder != walk_.base) {
        close(level);
        return;
      }
    }
  }

  void run() {
    while (!stack_.empty() && !walk_.stop.load(std::memory_order_relaxed)) {
      level& top = stack_.back();
      if (top.child >= top.last) {
        pop();
        continue;
      }
      if (walk_.mode == walk_mode::count) {
        // A census looks at the children there alone.
        while (top.found_at < top.found_end && found_[top.found_at] <= top.child) ++top.found_at;
        top.child =
            top.found_at < top.found_end ? std::min(found_[top.found_at], top.last) - 1 : top.last;
        if (top.child >= top.last) continue;
      }
      const int index = ++top.child;
      const int depth = top.depth + 1;
      while (top.found_at < top.found_end && found_[top.found_at] < index) ++top.found_at;
      const bool listed = top.found_at < top.found_end && found_[top.found_at] == index;
      const wide number =
          top.number * static_cast<wide>(walk_.shape.per_folder) + static_cast<wide>(index - 1);
      const bool files_here =
          holds_files(walk_.shape, depth) && makes_files(walk_.shape, walk_.part, depth, number);
      if (listed && depth >= limit_ && !files_here) {
        // A bottom folder the listing showed: nothing to make or open.
        count(false);
        continue;
      }
      if (!top.folder) {
        // Closed for the budget: opened again, by name from the location's folder.
        top.folder = open_path(top.depth);
        if (!top.folder) return;
        if (top.folder != walk_.base) ++open_;
        keep_within_budget();
      }
      const std::string name = name_of(walk_, top.depth, index);
      const auto found = settle(*top.folder, top.depth, name, listed);
      if (!found || (depth >= limit_ && !files_here)) continue;

      platform::folder_failure why;
      open_folder* folder = open_child(*top.folder, name, why);
      if (!folder) {
        cannot_open(*top.folder, top.depth, index, std::move(why));
        if (walk_.stop) return;
        continue;
      }
      // Held as one of the thread's own while its files are written, one handle more each.
      ++open_;
      keep_within_budget();
      bool looked_inside = true;
      if (files_here) {
        auto names = names_to(top.depth);
        names.push_back(index);
        looked_inside = settle_files(*folder, names);
      }
      if (depth >= limit_ || walk_.stop || !looked_inside) {
        platform::close_folder(folder);
        --open_;
        continue;
      }
      // Left at its last child, which names_to knows it by.
      if (top.child == top.last && top.last == walk_.shape.per_folder) pop();
      push({depth, 0, number, 0, folder, *found == fresh, 0, 0}, false);
    }
  }
};

// Walks the part of the tree below the location's folder; what a thread of it throws comes out
// here, once every thread has ended.
void walk(walk_state& walk, const tree_part& part, unsigned jobs_asked) {
  const tree_shape& shape = walk.shape;
  walk.part = part;
  const std::size_t folder = platform::folder_length(shape.location);
  const std::string base(shape.location, 0, folder);
  walk.prefix = shape.location.substr(folder);
  platform::folder_failure why;
  walk.base = platform::open_folder_at(base, why);
  if (!walk.base) {
    walk.fault(tree_step::open, base, std::move(why));
    return;
  }
  // Closed however the walk ends, by an exception thrown outside its threads too.
  const folder_handle closed_at_the_end(walk.base, platform::close_folder);

  share_walk(
      walk, shape, part, jobs_asked,
      {[&] { walker(walk).walk_from_base(shape.layers, part.split_layer, part.first, part.end); },
       [&](const std::function<std::optional<subtree>()>& take) {
         walker own(walk);
         while (const auto next = take()) own.walk_subtree(next->depth, next->number, next->limit);
       }});
  if (walk.escaped) std::rethrow_exception(walk.escaped);
}

}  // namespace

tree_result make_tree(const tree_shape& shape, const tree_part& part, const tree_options& options) {
  walk_state state{shape, walk_mode::make, options};
  walk(state, part, options.jobs);
  tree_result result{true, state.tally(), {}, {}, {}};
  if (state.failure) {
    result = std::move(*state.failure);
    result.tally = state.tally();
  }
  result.fewer_threads = std::move(state.fewer_threads);
  return result;
}

void count_tree(const tree_shape& shape, const tree_part& part, tree_census& census) {
  const tree_options options;
  walk_state state{shape, walk_mode::count, options};
  walk(state, part, 1);
  census.existing += state.tally().existing;
  census.files_existing += state.files_existing;
  census.files_short += state.files_short;
  census.bytes_existing += state.bytes_there;
  census.in_the_way += state.faults_found.in_the_way;
  census.unexamined += state.faults_found.unexamined;
  for (auto& fault : state.faults_found.faults) {
    if (census.faults.size() < faults_named) census.faults.push_back(std::move(fault));
  }
}

}  // namespace gongjv::folders

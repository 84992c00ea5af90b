// The check of a tree: a walk that reads every folder and file of it, compares them with what
// the shape describes and keeps the differences.
#include <algorithm>
#include <array>
#include <atomic>
#include <gongjv>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "folders/content.h"
#include "folders/traversal.h"
#include "folders/tree_shape.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "translation.h"

namespace gongjv {
namespace {

using folders::wide;
using kind = tree_difference_kind;
using platform::entry_kind;
using platform::open_folder;

// A difference and its place in the tree's order: one step for each folder down to it, then
// the entry, its group first (a folder's files, then its folders, then what is no part of it,
// by name).
struct placed {
  std::vector<unsigned long long> place;
  std::string name;
  tree_difference difference;
  bool operator<(const placed& other) const {
    return std::tie(place, name) < std::tie(other.place, other.name);
  }
};
constexpr unsigned long long file_step = 0, folder_step = 1ull << 62, other_step = 2ull << 62;

constexpr std::size_t chunk = 64 * 1024;

// The reason for a file whose reads end before the size it had when opened, or go on past it:
// another process cut it or wrote to it meanwhile, so that neither its size nor its bytes are
// known.
constexpr const char* changed_while_read = detail::tr_mark("changed while it was read");

// What every thread of one check shares.
struct check_state : folders::walk_threads {
  check_state(const tree_shape& tree, const tree_part& of) : shape(tree), part(of) {}
  const tree_shape& shape;
  const tree_part part;
  std::string prefix;  // the first layer's names begin with it: "out" for the location "t/out"
  open_folder* base = nullptr;

  std::mutex found_lock;
  std::array<unsigned long long, tree_difference_kinds> counts{};
  std::array<std::vector<placed>, tree_difference_kinds> kept;  // each in the tree's order
  std::atomic<unsigned long long> folders{0}, files{0}, bytes{0};

  void note(placed found) {
    const auto at = static_cast<std::size_t>(found.difference.kind);
    std::lock_guard hold(found_lock);
    ++counts[at];
    auto& list = kept[at];
    if (list.size() == tree_check::examples_kept && !(found < list.back())) return;
    list.insert(std::upper_bound(list.begin(), list.end(), found), std::move(found));
    if (list.size() > tree_check::examples_kept) list.pop_back();
  }

  // Whether the folder at depth, number in its layer, holds files, and how many.
  unsigned long long files_at(int depth) const {
    const bool holds = depth >= 1 && (shape.files.in_every_folder || depth == shape.layers);
    return holds ? shape.files.count : 0;
  }

  // The first folder of the share's layer below (or at) the folder at depth, number.
  wide first_below(int depth, wide number) const {
    for (int at = depth; at < part.split_layer; ++at) number *= static_cast<wide>(shape.per_folder);
    return number;
  }
  // Whether this share checks what the folder at depth, number holds beside the folders of the
  // share's layer: the share of its first folder of that layer does, so that one share alone
  // looks at each entry of the layers all shares walk.
  bool judges(int depth, wide number) const {
    if (depth > part.split_layer) return true;
    const wide first = first_below(depth, number);
    return first >= part.first && first < part.end;
  }
  // Whether the share's folders lie in the subtree of the folder at depth, number.
  bool reaches(int depth, wide number) const {
    if (depth > part.split_layer) return true;
    return first_below(depth, number + 1) > part.first && first_below(depth, number) < part.end;
  }
};

// The index letter + number gives, from 1 up to most; 0 for a name of no folder or file of the
// tree (another letter, a leading 0, anything but digits after the letter).
unsigned long long numbered(std::string_view name, char letter, unsigned long long most) {
  if (name.size() < 2 || name.size() > 21 || name[0] != letter || name[1] == '0') return 0;
  unsigned long long index = 0;
  for (const char digit : name.substr(1)) {
    if (digit < '0' || digit > '9') return 0;
    const auto value = static_cast<unsigned long long>(digit - '0');
    if (index > most / 10 || value > most - index * 10) return 0;
    index = index * 10 + value;
  }
  return index;
}

const char* kind_name(entry_kind found, bool regular) {
  switch (found) {
    case entry_kind::folder:
      return "a folder";
    case entry_kind::link:
      return "a symbolic link";
    default:
      return regular ? "a file" : "a special file";
  }
}

tree_difference difference_of(kind what) {
  return {what, {}, {}, 0, 0, {}};
}
tree_difference found_kind(const char* there) {
  return {kind::wrong_kind, {}, there, 0, 0, {}};
}
tree_difference found_size(unsigned long long size, unsigned long long due) {
  return {kind::wrong_size, {}, {}, size, 0, {}, due};
}
tree_difference found_unreadable(std::string reason) {
  reason = detail::tr_text_reason(reason);
  return {kind::unreadable, {}, {}, 0, 0, std::move(reason)};
}

// One thread's part of a check: folders looked into one after the other, depth first, each
// holding the folders of it still to be looked into. A folder whose last one is taken leaves
// the stack, so that a chain of single folders holds one handle.
class checker {
 public:
  explicit checker(check_state& check) : check_(check), found_(chunk + 1) {}
  checker(const checker&) = delete;
  checker& operator=(const checker&) = delete;
  ~checker() {
    for (auto& level : stack_) close(level);
    check_.folders += folders_;
    check_.files += files_;
    check_.bytes += bytes_;
  }

  // The location's folder: what it holds, and with it on the stack the folders below it to be
  // looked into, down to limit, by run.
  void look_into_base(int limit) {
    limit_ = limit;
    names_.clear();
    look_into(*check_.base, 0, 0);
  }

  // Looks into the folders on the stack, and the folders below them, one after the other.
  void run() {
    const auto n = static_cast<wide>(check_.shape.per_folder);
    while (!stack_.empty() && !check_.stop.load(std::memory_order_relaxed)) {
      level& top = stack_.back();
      const int depth = top.depth;
      names_.resize(static_cast<std::size_t>(depth));
      if (!top.folder) {
        // Closed for the budget: opened again, by name from the location's folder.
        top.folder = open_path(depth, true);
        if (!top.folder) {
          stack_.pop_back();
          continue;
        }
        ++open_;
        keep_within_budget();
      }
      const int index = top.children[top.next++];
      const wide number = top.number * n + static_cast<wide>(index - 1);
      platform::folder_failure why;
      open_folder* folder = open_child(*top.folder, name_of(depth, index), why);
      if (!folder && check_.judges(depth + 1, number)) {
        note_unopened(*top.folder, depth, index, std::move(why));
      }
      // Left at its last folder, which names_ knows it by.
      if (top.next == top.children.size()) {
        close(top);
        stack_.pop_back();
      }
      if (!folder) continue;
      ++open_;
      names_.push_back(index);
      look_into_or_close(*folder, depth + 1, number);
    }
  }

  // The subtree's folder, the folder a parent's look found there, and what it holds; the
  // folders below it down to the subtree's limit.
  void check_subtree(const folders::subtree& root) {
    limit_ = root.limit;
    const auto n = static_cast<wide>(check_.shape.per_folder);
    names_.assign(static_cast<std::size_t>(root.depth), 0);
    wide number = root.number;
    for (int at = root.depth; at >= 1; --at, number /= n) {
      names_[static_cast<std::size_t>(at - 1)] = static_cast<int>(number % n) + 1;
    }
    if (!check_.reaches(root.depth, root.number)) return;
    open_folder* folder = open_path(root.depth, check_.judges(root.depth, root.number));
    if (!folder) return;
    ++open_;
    look_into_or_close(*folder, root.depth, root.number);
    run();
  }

 private:
  struct level {
    open_folder* folder;  // null once closed to stay within the handle budget
    int depth;
    wide number;
    std::vector<int> children;  // the folders in it to look into, ascending
    std::size_t next = 0;
  };

  check_state& check_;
  int limit_ = 0;
  std::vector<int> names_;  // the index of each folder from the first layer down to the one at hand
  std::vector<level> stack_;
  std::vector<std::pair<std::string, entry_kind>> listed_;
  std::vector<char> found_;
  unsigned open_ = 0;
  unsigned long long folders_ = 0, files_ = 0, bytes_ = 0;

  void close(level& at) {
    if (at.folder && at.folder != check_.base) {
      platform::close_folder(at.folder);
      --open_;
    }
    at.folder = nullptr;
  }

  std::vector<unsigned long long> place_of(int depth) const {
    std::vector<unsigned long long> place;
    place.reserve(static_cast<std::size_t>(depth) + 1);
    for (int at = 0; at < depth; ++at) {
      place.push_back(folder_step | static_cast<unsigned>(names_[static_cast<std::size_t>(at)]));
    }
    return place;
  }
  // The folder at depth as the location joins it: the folder the first layer lies in at 0.
  std::string folder_path(int depth) const {
    if (depth == 0)
      return check_.shape.location.substr(0, check_.shape.location.size() - check_.prefix.size());
    return folders::shown_path(check_.shape.location, {names_.begin(), names_.begin() + depth});
  }
  // The path of the entry name in the folder at depth, as the content is drawn for it: from the
  // folder the first layer lies in, with '/' between names.
  std::string content_path(int depth, std::string_view name) const {
    std::string path;
    for (int at = 0; at < depth; ++at) {
      if (at == 0) path += check_.prefix;
      path += 'w' + in_str(names_[static_cast<std::size_t>(at)]) + '/';
    }
    return path += name;
  }

  // A difference at the entry name of the folder at depth, of the group and index step.
  void note(int depth, unsigned long long step, std::string name, tree_difference difference) {
    auto place = place_of(depth);
    place.push_back(step);
    difference.path = folder_path(depth) + name;
    check_.note({std::move(place), step == other_step ? std::move(name) : std::string(),
                 std::move(difference)});
  }
  // A folder that is there but could not be looked into.
  void note_unreadable(int depth, int index, platform::folder_failure why) {
    note(depth, folder_step | static_cast<unsigned>(index), name_of(depth, index) + path_separator,
         found_unreadable(std::move(why.reason)));
  }

  // A folder that the look into parent found but that did not open: gone or replaced since, as
  // what is there now shows, or there and closed to this process (why).
  void note_unopened(open_folder& parent, int depth, int index, platform::folder_failure why) {
    platform::folder_failure unseen;
    const auto there = platform::entry_in(parent, name_of(depth, index), unseen);
    const auto step = folder_step | static_cast<unsigned>(index);
    std::string name = name_of(depth, index) + path_separator;
    if (there == entry_kind::missing) {
      note(depth, step, std::move(name), difference_of(kind::missing_folder));
    } else if (there == entry_kind::folder || there == entry_kind::unknown) {
      note(depth, step, std::move(name), found_unreadable(std::move(why.reason)));
    } else {
      note(depth, step, std::move(name), found_kind(kind_name(there, true)));
    }
  }

  // The folder at depth, opened from the location's folder by its names; nothing when one of
  // them is not there as a folder, which the look into the folder above says. That it is there
  // but cannot be opened is said when report.
  open_folder* open_path(int depth, bool report) {
    open_folder* folder = check_.base;
    for (int at = 0; at < depth; ++at) {
      const int index = names_[static_cast<std::size_t>(at)];
      const std::string name = name_of(at, index);
      platform::folder_failure why, unseen;
      open_folder* next = open_child(*folder, name, why);
      if (!next && report && at + 1 == depth &&
          platform::entry_in(*folder, name, unseen) == entry_kind::folder) {
        note_unreadable(at, index, std::move(why));
      }
      if (folder != check_.base) platform::close_folder(folder);
      if (!next) return nullptr;
      folder = next;
    }
    return folder;
  }

  std::string name_of(int depth, int index) const {
    return (depth == 0 ? check_.prefix : std::string()) + 'w' + in_str(index);
  }

  open_folder* open_child(open_folder& parent, const std::string& name,
                          platform::folder_failure& why) {
    return folders::open_child(
        parent, name, check_.base, stack_, [this](auto& level) { close(level); }, why);
  }

  // Looks into the folder, which is closed unless it went on the stack.
  void look_into_or_close(open_folder& folder, int depth, wide number) {
    const std::size_t held = stack_.size();
    look_into(folder, depth, number);
    if (stack_.size() == held) {
      platform::close_folder(&folder);
      --open_;
    }
  }

  // Reads the folder at depth, number (names_ leading to it), compares what it holds with the
  // tree and, when it has folders to look into above the limit, puts it on the stack.
  void look_into(open_folder& folder, int depth, wide number) {
    if (depth > 0) ++folders_;
    const auto& shape = check_.shape;
    const bool judged = check_.judges(depth, number);
    const bool has_folders = depth < shape.layers && shape.per_folder > 0;
    const auto file_count = check_.files_at(depth);
    const std::size_t skip = depth == 0 ? check_.prefix.size() : 0;

    listed_.clear();
    platform::folder_failure why;
    const auto read = platform::list_folder(
        folder,
        [&](std::string_view name, entry_kind found) {
          // Beside a first layer whose names begin with the location's last name, only names
          // that begin as theirs do are the tree's business.
          if (skip > 0 && (name.compare(0, skip, check_.prefix) != 0 || name.size() <= skip ||
                           name[skip] != 'w')) {
            return true;
          }
          listed_.emplace_back(name, found);
          return true;
        },
        why);
    if (read != platform::listing::read) {
      if (read == platform::listing::not_permitted) {
        why.reason = detail::tr_text("it may be entered but not listed");
      }
      if (judged) {
        check_.note(
            {place_of(depth),
             {},
             {kind::unreadable, folder_path(depth), {}, 0, 0, detail::tr_text_reason(why.reason)}});
      }
      return;
    }

    // What stands at each folder's and each file's name; missing where nothing does.
    std::vector<entry_kind> folders_found(has_folders ? shape.per_folder : 0, entry_kind::missing);
    std::vector<std::pair<unsigned long long, entry_kind>> files_found;
    for (auto& [name, found] : listed_) {
      const std::string_view own = std::string_view(name).substr(skip);
      if (found == entry_kind::unknown) found = platform::entry_in(folder, name, why);
      if (const auto index = has_folders ? numbered(own, 'w', shape.per_folder) : 0) {
        folders_found[index - 1] = found;
      } else if (const auto file = skip == 0 ? numbered(own, 'f', file_count) : 0) {
        files_found.emplace_back(file, found);
      } else if (judged) {
        note(depth, other_step,
             found == entry_kind::folder ? std::string(name) + path_separator : std::string(name),
             difference_of(kind::extra));
      }
    }

    std::vector<int> children;
    const auto n = static_cast<wide>(shape.per_folder);
    for (int index = 1; index <= static_cast<int>(folders_found.size()); ++index) {
      const wide child = number * n + static_cast<wide>(index - 1);
      const entry_kind found = folders_found[static_cast<std::size_t>(index) - 1];
      if (check_.judges(depth + 1, child) && found != entry_kind::folder) {
        const auto step = folder_step | static_cast<unsigned>(index);
        std::string name = name_of(depth, index) + path_separator;
        if (found == entry_kind::missing) {
          note(depth, step, std::move(name), difference_of(kind::missing_folder));
        } else {
          note(depth, step, std::move(name), found_kind(kind_name(found, true)));
        }
      }
      if (found == entry_kind::folder && depth < limit_ && check_.reaches(depth + 1, child)) {
        children.push_back(index);
      }
    }

    if (judged && file_count > 0) check_files(folder, depth, file_count, files_found);

    if (!children.empty()) {
      stack_.push_back({&folder, depth, number, std::move(children)});
      keep_within_budget();
    }
  }

  void check_files(open_folder& folder, int depth, unsigned long long count,
                   std::vector<std::pair<unsigned long long, entry_kind>>& found) {
    std::sort(found.begin(), found.end());
    auto there = found.begin();
    const std::string folder_key = content_path(depth, {});
    for (unsigned long long file = 1; file <= count; ++file) {
      while (there != found.end() && there->first < file) ++there;
      const entry_kind kind_there =
          there != found.end() && there->first == file ? there->second : entry_kind::missing;
      const std::string name = 'f' + in_str(static_cast<long long>(file));
      const auto step = file_step | file;
      if (kind_there == entry_kind::missing) {
        note(depth, step, name, difference_of(kind::missing_file));
      } else if (kind_there != entry_kind::other) {
        note(depth, step, name, found_kind(kind_name(kind_there, true)));
      } else {
        check_file(folder, depth, name, folder_key + name, step);
      }
    }
  }

  // Compares the file's size and bytes with the tree's (drawn for content_key).
  void check_file(open_folder& folder, int depth, const std::string& name,
                  const std::string& content_key, unsigned long long step) {
    platform::folder_failure why;
    const auto opened = platform::open_file_in(folder, name, why);
    if (opened.f == platform::no_file) {
      if (opened.kind == entry_kind::missing) {
        note(depth, step, name, difference_of(kind::missing_file));
      } else if (opened.kind == entry_kind::unknown) {
        note(depth, step, name, found_unreadable(std::move(why.reason)));
      } else {
        note(depth, step, name, found_kind(kind_name(opened.kind, true)));
      }
      return;
    }
    ++files_;
    const auto& files = check_.shape.files;
    const auto key = folders::key_of_file(files.seed, content_key);
    const auto size = folders::size_of_file(key, files.smallest, files.largest);
    std::optional<tree_difference> difference;
    if (!opened.regular) {
      difference = found_kind(kind_name(entry_kind::other, false));
    } else if (opened.size != size) {
      difference = found_size(opened.size, size);
    } else {
      difference = compare_content(opened.f, key, size);
    }
    platform::close_file(opened.f);
    if (difference) note(depth, step, name, std::move(*difference));
  }

  // The file's bytes against the tree's, chunk by chunk; what differs, if anything. The last
  // read asks for one byte more than is due, so that a file grown meanwhile is seen at no cost.
  std::optional<tree_difference> compare_content(platform::file f, const folders::file_key& key,
                                                 std::uint64_t size) {
    std::uint64_t at = 0;
    while (at < size) {
      const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size - at));
      const std::size_t asked = wanted == size - at ? wanted + 1 : wanted;
      std::size_t got = 0;
      while (got < wanted) {
        const auto read = platform::read_some(
            f, reinterpret_cast<unsigned char*>(found_.data()) + got, asked - got);
        if (read.error) {
          return found_unreadable(read.error.message());
        }
        if (read.count == 0) break;
        got += read.count;
      }
      const std::size_t compared = std::min(got, wanted);
      bytes_ += compared;
      const std::size_t same = folders::matching_bytes(key, at, found_.data(), compared);
      if (same != compared) return tree_difference{kind::wrong_content, {}, {}, 0, at + same, {}};
      if (got != wanted) return found_unreadable(changed_while_read);
      at += got;
    }
    return std::nullopt;
  }

  // Past the thread's share of handles, the shallowest folder held but the one at hand lets go.
  void keep_within_budget() {
    if (open_ <= check_.handles_per_thread) return;
    for (auto level = stack_.begin(); level + 1 < stack_.end(); ++level) {
      if (level->folder && level->folder != check_.base) {
        close(*level);
        return;
      }
    }
  }
};

// Why the check cannot start, as a build of the shape would be refused; empty when it may.
std::string refusal(const tree_shape& shape, const tree_options& options) {
  if (shape.layers < 0) return detail::tr_text("the number of layers is negative");
  if (shape.per_folder < 0)
    return detail::tr_text("the number of folders in each folder is negative");
  if (options.jobs > tree_options::most_jobs) {
    return detail::fill(detail::tr_text("more jobs than %s"),
                        {std::to_string(tree_options::most_jobs)});
  }
  if (!shape.location.empty()) return path_fault(shape.location);
  return {};
}

// What stands at path, which is no folder that can be opened: nothing (there, or in the place
// of a folder above it that is missing too), something else, or a folder that cannot be opened
// (why).
tree_difference not_a_folder(const std::string& path, platform::folder_failure why) {
  tree_difference found{
      kind::unreadable, path.empty() ? "." : path, {}, 0, 0, detail::tr_text_reason(why.reason)};
  std::string name = path;
  for (bool itself = true;; itself = false) {
    while (!name.empty() && platform::is_separator(name.back())) name.pop_back();
    const std::string above = name.substr(0, platform::folder_length(name));
    const std::string last = name.substr(above.size());
    if (last.empty()) return found;
    platform::folder_failure unseen;
    open_folder* parent = platform::open_folder_at(above, unseen);
    if (!parent) {
      name = above;
      continue;
    }
    const auto there = platform::entry_in(*parent, last, unseen);
    platform::close_folder(parent);
    if (there == entry_kind::missing) {
      found.kind = kind::missing_folder;
    } else if (itself && there != entry_kind::folder && there != entry_kind::unknown) {
      found.kind = kind::wrong_kind;
      found.kind_found = kind_name(there, true);
    }
    return found;
  }
}

}  // namespace

tree_check check_tree(const tree_shape& shape, const tree_options& options) {
  tree_check result;
  if (auto reason = refusal(shape, options); !reason.empty()) {
    result.refused = true;
    result.reason = std::move(reason);
    result.error = std::make_error_code(std::errc::invalid_argument);
    return result;
  }
  // A tree of the location alone is the location, empty: a tree of no layers in it.
  tree_shape checked = shape;
  if (shape.layers == 0 || shape.per_folder == 0) {
    checked.layers = 0;
    if (!checked.location.empty() && !platform::is_separator(checked.location.back())) {
      checked.location += path_separator;
    }
  }
  const std::size_t folder = platform::folder_length(checked.location);
  const tree_part part = part_of_tree(checked.layers, checked.per_folder, options.share);
  check_state check(checked, part);
  check.prefix = checked.location.substr(folder);
  const std::string base(checked.location, 0, folder);
  platform::folder_failure why;
  check.base = platform::open_folder_at(base, why);
  if (!check.base) {
    if (check.judges(0, 0)) check.note({{}, {}, not_a_folder(base, std::move(why))});
  } else {
    const unsigned jobs =
        options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    {
      // The location's folder is looked into first; the folders below it are looked into as a
      // build walks them, from there on the walk's one thread, or shared by its threads.
      checker first(check);
      first.look_into_base(checked.layers);
      folders::share_walk(check, checked, part, jobs,
                          {[&] { first.run(); },
                           [&](const std::function<std::optional<folders::subtree>()>& take) {
                             checker own(check);
                             while (const auto next = take()) own.check_subtree(*next);
                           }});
    }
    platform::close_folder(check.base);
    if (check.escaped) std::rethrow_exception(check.escaped);
  }
  result.counts = check.counts;
  for (auto& list : check.kept) {
    for (auto& found : list) result.examples.push_back(std::move(found.difference));
  }
  result.folders = check.folders;
  result.files = check.files;
  result.bytes = check.bytes;
  result.fewer_threads = std::move(check.fewer_threads);
  return result;
}

}  // namespace gongjv

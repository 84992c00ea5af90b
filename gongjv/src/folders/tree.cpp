// The tree builder: the location's own folders, then the walk; the census and the room check.
#include <algorithm>
#include <gongjv>
#include <string>
#include <thread>
#include <utility>

#include "folders/files_of_tree.h"
#include "folders/making.h"
#include "folders/tree_shape.h"
#include "folders/walk.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "translation.h"

namespace gongjv {
namespace {

using count = std::optional<unsigned long long>;
using folders::add;

bool alone(const tree_shape& shape) {
  return shape.layers == 0 || shape.per_folder == 0;
}

bool nothing(const tree_shape& shape) {
  return shape.layers < 0 || shape.per_folder < 0;
}

// The folder that holds the first layer: the location, or for one without a trailing
// separator, the folder it is in.
std::string base_of(const tree_shape& shape) {
  return shape.location.substr(0, platform::folder_length(shape.location));
}

// The first folder the build makes: the location alone, or the first one of the tree.
std::string first_folder(const tree_shape& shape) {
  return alone(shape) ? shape.location : shape.location + "w1" + path_separator;
}

// The location's folders that are missing, the tree's first folder left out.
unsigned long long missing_above(const tree_shape& shape) {
  const auto with_first = missing_folders(first_folder(shape));
  return alone(shape) || with_first == 0 ? with_first : with_first - 1;
}

tree_part part_of(const tree_shape& shape, const tree_share& share) {
  return part_of_tree(shape.layers, shape.per_folder, share);
}

// Adds the part's folders that exist, and what a build would stop at in the tree: nothing when
// the folder holding the first layer is missing.
void count_existing(const tree_shape& shape, const tree_share& share, tree_census& census) {
  if (folder_exists(base_of(shape))) folders::count_tree(shape, part_of(shape, share), census);
}

// The free bytes where the first folder would go, when the file system says.
count free_bytes_for(const std::string& first) {
  std::string folder = first;
  while (!folder.empty() && !folder_exists(folder)) folder.resize(platform::parent_length(folder));
  unsigned long long bytes = 0;
  if (!platform::free_bytes(folder, bytes)) return std::nullopt;
  return bytes;
}

// The bytes the part's files need at most: count times the largest size.
count most_bytes(const tree_shape& shape, const tree_part& part) {
  const auto files = folders::part_files(shape, part);
  const auto largest = std::max(shape.files.smallest, shape.files.largest);
  if (!files || (largest != 0 && *files > ~0ULL / largest)) return std::nullopt;
  return *files * largest;
}

// Notes what stops a build at the first of the location's own missing folders, the nearest one to
// the folder that exists, before it makes anything: a file, or a symbolic link that leads to no
// folder, in its place, or a folder that would refuse it.
void count_fault_above(const std::string& base, tree_census& census) {
  std::string folder = base, first_missing;
  while (!folder.empty() && !folder_exists(folder)) {
    first_missing = folder;
    folder.resize(platform::parent_length(folder));
  }
  if (first_missing.empty()) return;
  std::string name = first_missing.substr(folder.size());
  while (!name.empty() && platform::is_separator(name.back())) name.pop_back();
  platform::folder_failure unseen;
  platform::open_folder* parent = platform::open_folder_at(folder, unseen);
  if (!parent) return;
  const auto kind = platform::entry_in(*parent, name, unseen);
  platform::folder_failure refusal = platform::file_in_the_way();
  const bool stopped =
      kind == platform::entry_kind::other || kind == platform::entry_kind::link ||
      (kind == platform::entry_kind::missing && platform::refuses_new_folders(*parent, refusal));
  platform::close_folder(parent);
  if (!stopped) return;
  ++census.in_the_way;
  if (refusal.error == platform::file_in_the_way().error) {
    first_missing = platform::as_file_name(first_missing);
  }
  census.faults.push_back(
      {tree_step::make, std::move(first_missing), detail::tr_text_reason(refusal.reason)});
}

tree_result refused(std::string path, std::string reason) {
  return {false,
          {},
          std::move(path),
          std::move(reason),
          std::make_error_code(std::errc::invalid_argument)};
}

// Why the build cannot start, as the program refuses its answers; empty when it may.
std::optional<tree_result> refusal(const tree_shape& shape, const tree_options& options) {
  if (shape.layers < 0) return refused({}, detail::tr_text("the number of layers is negative"));
  if (shape.per_folder < 0) {
    return refused({}, detail::tr_text("the number of folders in each folder is negative"));
  }
  if (options.jobs > tree_options::most_jobs) {
    return refused({}, detail::fill(detail::tr_text("more jobs than %s"),
                                    {std::to_string(tree_options::most_jobs)}));
  }
  // The current folder ("") may hold a tree, but is no folder to make.
  if (!shape.location.empty() || alone(shape)) {
    if (auto fault = path_fault(shape.location); !fault.empty()) {
      return refused(shape.location, std::move(fault));
    }
  }
  return std::nullopt;
}

unsigned threads_for(unsigned jobs) {
  return jobs > 0 ? jobs : std::max(1u, std::thread::hardware_concurrency());
}

tree_result build(const tree_shape& shape, const tree_options& options) {
  if (auto refusal_found = refusal(shape, options)) return std::move(*refusal_found);
  if (alone(shape)) {
    const auto attempt = platform::make_folder(shape.location);
    if (attempt.status == platform::folder_status::made) return {true, {1, 0}, {}, {}, {}};
    if (attempt.status == platform::folder_status::exists) return {true, {0, 1}, {}, {}, {}};
  }
  const std::string base = alone(shape) ? shape.location : base_of(shape);
  // Counted as made only where this process made them: the parts of one tree all make the
  // location's missing folders, at once.
  unsigned long long made_above = 0;
  if (!base.empty() && !folder_exists(base)) {
    auto outcome = folders::make_folders(base, made_above);
    if (!outcome.exists) {
      return {false, {}, std::move(outcome.failed_path), std::move(outcome.reason), outcome.error};
    }
  }
  if (alone(shape)) return {true, {made_above, 0}, {}, {}, {}};
  // The walk counts its own folders; what it tells includes those made above it.
  tree_options walk_options{threads_for(options.jobs), options.share, {}};
  if (options.progress) {
    walk_options.progress = [&](tree_tally tally) {
      tally.made += made_above;
      options.progress(tally);
    };
  }
  auto result = folders::make_tree(shape, part_of(shape, options.share), walk_options);
  result.tally.made += made_above;
  return result;
}

}  // namespace

tree_result build_tree(const tree_shape& shape, const tree_options& options) {
  auto result = build(shape, options);
  if (options.progress) options.progress(result.tally);
  return result;
}

std::optional<unsigned long long> tree_file_count(const tree_shape& shape,
                                                  const tree_share& share) {
  return folders::part_files(shape, part_of(shape, share));
}

tree_census survey_tree(const tree_shape& shape, const tree_share& share) {
  tree_census census;
  if (nothing(shape)) return census;
  const auto part = part_of(shape, share);
  census.folders = folders::part_folders(shape.layers, shape.per_folder, part);
  const auto above = missing_above(shape);
  count_fault_above(alone(shape) ? shape.location : base_of(shape), census);
  if (!alone(shape)) count_existing(shape, share, census);
  census.missing = census.folders ? add(above, *census.folders - census.existing) : std::nullopt;
  census.files = folders::part_files(shape, part);
  census.bytes = folders::part_bytes(shape, part);
  // The inodes still wanted: the missing folders and the files that are not there at all.
  const count inodes =
      census.files ? add(census.missing, *census.files - census.files_existing - census.files_short)
                   : std::nullopt;
  if (const auto room = free_inodes(first_folder(shape))) {
    census.room = room;
    census.fits = inodes && *inodes <= *room;
  }
  if (census.files.value_or(1) != 0) {
    census.byte_room = free_bytes_for(first_folder(shape));
    if (census.byte_room) {
      census.fits =
          census.fits && census.bytes && *census.bytes - census.bytes_existing <= *census.byte_room;
    }
  }
  return census;
}

tree_room check_tree_room(const tree_shape& shape, const tree_share& share) {
  if (nothing(shape)) return {};
  const auto above = missing_above(shape);
  const count folders =
      alone(shape) ? 0
                   : folders::part_folders(shape.layers, shape.per_folder, part_of(shape, share));
  const auto part = part_of(shape, share);
  tree_room check{true,
                  add(above, folders),
                  0,
                  alone(shape) ? 0 : folders::part_files(shape, part),
                  alone(shape) ? 0 : most_bytes(shape, part),
                  std::nullopt,
                  std::nullopt};
  check.needed = check.files ? add(check.needed, *check.files) : std::nullopt;
  // Counted only when the tree looks too big at first sight: a run over a tree that is partly or
  // wholly there needs only what is missing.
  std::optional<tree_census> there;
  const auto census = [&]() -> const tree_census& {
    if (!there) {
      there.emplace();
      if (!alone(shape)) count_existing(shape, share, *there);
    }
    return *there;
  };
  if (const auto room = free_inodes(first_folder(shape))) {
    check.room = *room;
    check.inode_room = room;
    if (!check.needed || *check.needed > check.room) {
      const auto& found = census();
      check.fits = !alone(shape) && folders && check.files &&
                   above + (*folders - found.existing) +
                           (*check.files - found.files_existing - found.files_short) <=
                       check.room;
    }
  }
  if (!check.fits || check.files.value_or(1) == 0) return check;
  check.byte_room = free_bytes_for(first_folder(shape));
  if (!check.byte_room || (check.bytes && *check.bytes <= *check.byte_room)) return check;
  check.bytes = folders::part_bytes(shape, part);
  if (check.bytes && *check.bytes <= *check.byte_room) return check;
  if (check.bytes) *check.bytes -= census().bytes_existing;
  check.fits = check.bytes && *check.bytes <= *check.byte_room;
  return check;
}

}  // namespace gongjv

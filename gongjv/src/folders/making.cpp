#include "folders/making.h"

#include <utility>

#include "platform/folders.h"
#include "platform/paths.h"
#include "translation.h"

namespace gongjv {

namespace {

using platform::is_separator;
using platform::parent_length;

folder_outcome failed(std::string path, platform::folder_failure failure) {
  if (failure.error == platform::file_in_the_way().error) {
    path = platform::as_file_name(path);
  }
  return {false, std::move(path), detail::tr_text_reason(failure.reason), failure.error};
}

// The length of the folder below the first length bytes of path, on the way to the whole path.
std::size_t child_length(const std::string& path, std::size_t length) {
  while (length < path.size() && is_separator(path[length])) ++length;
  while (length < path.size() && !is_separator(path[length])) ++length;
  while (length < path.size() && is_separator(path[length])) ++length;
  return length;
}

// Called when path's parent is missing: up to the nearest folder that exists or can be made,
// then down again, one folder a step. A file in the way is met on the climb, and named.
folder_outcome make_with_parents(const std::string& path, unsigned long long& made) {
  using platform::folder_status;
  std::string folder = path;
  platform::folder_attempt attempt{folder_status::missing_parent, {}};
  while (attempt.status == folder_status::missing_parent) {
    const std::size_t parent = parent_length(folder);
    if (parent == 0) break;
    folder.resize(parent);
    attempt = platform::make_folder(folder);
  }
  if (attempt.status == folder_status::made) ++made;
  bool on_the_way_down = false;
  while ((attempt.status == folder_status::made || attempt.status == folder_status::exists) &&
         folder.size() < path.size()) {
    folder.append(path, folder.size(), child_length(path, folder.size()) - folder.size());
    attempt = platform::make_folder(folder);
    if (attempt.status == folder_status::made) ++made;
    on_the_way_down = true;
  }
  if (attempt.status == folder_status::made || attempt.status == folder_status::exists) {
    return {true, {}, {}, {}};
  }
  // Still missing its parent on the climb: no folder above can be found. On the way down the
  // folder above is there, and the system's reason is the true one (/proc takes no new name).
  if (attempt.status != folder_status::failed && !on_the_way_down) {
    attempt.failure = {detail::tr_mark("the folder above it cannot be found"),
                       std::make_error_code(std::errc::no_such_file_or_directory)};
  }
  return failed(std::move(folder), std::move(attempt.failure));
}

}  // namespace

std::string path_fault(const std::string& path) {
  if (path.empty()) return detail::tr_text("no folder was named");
  if (path.find('\0') != std::string::npos) return detail::tr_text("the path holds a NUL byte");
  return platform::forbidden_character(path);
}

folder_outcome folders::make_folders(const std::string& path, unsigned long long& made) {
  if (auto fault = path_fault(path); !fault.empty()) {
    return failed(path, {std::move(fault), std::make_error_code(std::errc::invalid_argument)});
  }
  auto attempt = platform::make_folder(path);
  switch (attempt.status) {
    case platform::folder_status::made:
      ++made;
      return {true, {}, {}, {}};
    case platform::folder_status::exists:
      return {true, {}, {}, {}};
    case platform::folder_status::missing_parent:
      return make_with_parents(path, made);
    case platform::folder_status::link:  // make_folder follows links as a path does
    case platform::folder_status::failed:
      break;
  }
  return failed(path, std::move(attempt.failure));
}

folder_outcome make_folders(const std::string& path) {
  unsigned long long made = 0;
  return folders::make_folders(path, made);
}

std::string wjcc(std::string folder, std::string name) {
  make_folders(folder);
  return folder + path_separator + name;
}

bool folder_exists(const std::string& path) {
  return path_fault(path).empty() && platform::folder_exists(path);
}

}  // namespace gongjv

// The folder primitives the folder functions are written over (folders.cpp in posix/ and
// win32/). Tests of the climb over missing parents link a recording fake in their place.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace gongjv::platform {

// One attempt at one folder; parents are not made. exists means a folder is there already;
// missing_parent that the folder above is missing or is no folder (so that a caller climbing to
// the first folder it can make finds the file in the way); something else of that name in the
// way is failed.
enum class folder_status { made, exists, missing_parent, failed };

// Why a primitive failed: the system's message and its code (the library's own words and a
// std::errc where the system gave none).
struct folder_failure {
  std::string reason;
  std::error_code error{};
};

struct folder_attempt {
  folder_status status = folder_status::failed;
  folder_failure failure{};  // for failed
};
folder_attempt make_folder(const std::string& path);

// Whether a folder is at path; a file of that name is not one.
bool folder_exists(const std::string& path);

// Why path holds a character that the system takes in no path (on Windows < > " | ? *, the
// controls 1-31, and ':' but after a drive letter, judged in the ANSI code page); empty when it
// holds none. A NUL byte is the caller's concern.
std::string forbidden_character(const std::string& path);

// The free inodes of the file system holding the existing folder at path ("" for the current
// one); false when the file system does not say.
bool free_inodes(const std::string& folder, unsigned long long& count);

// A folder held open, so that the folders in it are made, opened and listed by their names
// alone: a directory descriptor on POSIX, the folder's full \\?\ path on Windows. Defined by
// each back end.
struct open_folder;

// Opens the folder at path ("" for the current one); null, with why, when it
// cannot be opened.
open_folder* open_folder_at(const std::string& path, folder_failure& failure);

// The folder name in parent: opened, or made (one attempt; exists when a folder is there).
open_folder* open_folder_in(open_folder& parent, const std::string& name, folder_failure& failure);
folder_attempt make_folder_in(open_folder& parent, const std::string& name);

// Whether name in parent is a folder, following a symbolic link as a path would.
bool is_folder_in(open_folder& parent, const std::string& name);

// Each entry of folder, once, with its kind as the listing tells it: unknown for a symbolic
// link or when the file system does not say (is_folder_in tells); the listing ends early when
// each returns false. An open folder is listed once: the listing reads on from where the last
// one stopped. False, with why, when the folder cannot be read.
enum class entry_kind { folder, other, unknown };
bool list_folder(open_folder& folder,
                 const std::function<bool(std::string_view name, entry_kind kind)>& each,
                 folder_failure& failure);

void close_folder(open_folder* folder);

}  // namespace gongjv::platform

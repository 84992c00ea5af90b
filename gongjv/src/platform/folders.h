// The folder primitives the folder functions are written over (folders.cpp in posix/ and
// win32/). Tests of the climb over missing parents link a recording fake in their place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"

namespace gongjv::platform {

// One attempt at one folder; parents are not made. exists means a folder is there already;
// missing_parent that the folder above is missing or is no folder (so that a caller climbing to
// the first folder it can make finds the file in the way); link that a symbolic link has the
// name (make_folder_in alone: a tree never goes through one); something else of that name in the
// way is failed.
enum class folder_status { made, exists, missing_parent, link, failed };

// Why a primitive failed: the system's message and its code (the library's own words and a
// std::errc where the system gave none).
struct folder_failure {
  std::string reason;
  std::error_code error{};
};

struct folder_attempt {
  folder_status status = folder_status::failed;
  folder_failure failure{};  // for failed, and the system's words for missing_parent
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
// The bytes that file system leaves to this process (the blocks free to unprivileged users);
// false when it does not say.
bool free_bytes(const std::string& folder, unsigned long long& count);

// A folder held open, so that the folders in it are made, opened and listed by their names
// alone: a directory descriptor on POSIX, the folder's full \\?\ path on Windows. Defined by
// each back end.
struct open_folder;

// Opens the folder at path ("" for the current one), following symbolic links as a path does;
// null, with why, when it cannot be opened. A folder that may be entered but not
// read is opened for entering alone (see list_folder).
open_folder* open_folder_at(const std::string& path, folder_failure& failure);

// The folder name in parent, never through a symbolic link: opened as open_folder_at opens, or
// made (one attempt; exists when a folder is there).
open_folder* open_folder_in(open_folder& parent, const std::string& name, folder_failure& failure);
folder_attempt make_folder_in(open_folder& parent, const std::string& name);

// What stands at a name: a listing says folder, link or other, or unknown when the file system
// does not say; entry_in says missing, or unknown with why when it cannot look.
enum class entry_kind { folder, link, other, missing, unknown };
entry_kind entry_in(open_folder& parent, const std::string& name, folder_failure& failure);

// What make_folder_in says of a name taken by a file.
folder_failure file_in_the_way();

// Why a folder made in folder under a free name would be refused, as the system would say it:
// a file system that makes no folders when asked (/proc), one mounted read-only, or a folder the
// process may not write in. False when nothing is known against it; a make may still fail.
bool refuses_new_folders(open_folder& folder, folder_failure& why);

// Each entry of folder, once, with its kind as the listing tells it; the listing ends early when
// each returns false. An open folder is listed once: the listing reads on from where the last
// one stopped. not_permitted when the folder may be entered but not read (its entries can still
// be reached by name), failed with why when reading it fails.
enum class listing { read, not_permitted, failed };
listing list_folder(open_folder& folder,
                    const std::function<bool(std::string_view name, entry_kind kind)>& each,
                    folder_failure& failure);

void close_folder(open_folder* folder);

// The entry name in parent opened to be read, never through a symbolic link, and without
// setting its access time where the system allows (a refusal, once, means with it from then
// on). kind says what stands there: other with f open for a regular file (regular, with its
// size) and for anything else that is neither a folder nor a link (a device or a pipe, opened
// without waiting; not regular); folder, link or missing with no file; unknown with why when
// it cannot be opened. Read it with read_some and close it with close_file.
struct file_for_reading {
  file f = no_file;
  entry_kind kind = entry_kind::unknown;
  bool regular = false;
  std::uint64_t size = 0;
};
file_for_reading open_file_in(open_folder& parent, const std::string& name,
                              folder_failure& failure);

// A file of the tree made in parent, for writing (write_all and close_file of files.h): never
// over an entry of that name, never through a symbolic link (exists for anything there, a link
// included), one attempt.
struct file_attempt {
  folder_status status = folder_status::failed;  // made, exists or failed
  file handle = no_file;
  folder_failure failure{};
};
file_attempt make_file_in(open_folder& parent, const std::string& name);

// What stands at name in parent, as entry_in says, and for a regular file its size.
struct file_look {
  entry_kind kind = entry_kind::missing;
  bool regular = false;
  std::uint64_t size = 0;
};
file_look look_at_file(open_folder& parent, const std::string& name, folder_failure& failure);

// The regular file name in parent opened to write at its end, never through a link, and its
// size when opened; no_file, with why, when it cannot be or is no regular file.
file open_file_at_end(open_folder& parent, const std::string& name, std::uint64_t& size,
                      folder_failure& failure);

// How many more folders the process may hold open at once: what its descriptor limit leaves
// (RLIMIT_NOFILE less the descriptors open) on POSIX, where a limit in the thousands or none
// counts as plenty; plenty on Windows, whose open folders hold no handle.
inline constexpr unsigned plenty_of_folder_handles = 4096;
unsigned folder_handles_left();

}  // namespace gongjv::platform

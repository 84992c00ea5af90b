// The folder primitives the folder functions are written over (folders.cpp in posix/ and
// win32/). Tests of the climb over missing parents link a recording fake in their place.
#pragma once

#include <string>

namespace gongjv::platform {

// One attempt at one folder; parents are not made. exists means a folder is there already;
// missing_parent that the folder above is missing or is no folder (so that a caller climbing to
// the first folder it can make finds the file in the way); something else of that name in the
// way is failed.
enum class folder_status { made, exists, missing_parent, failed };
struct folder_attempt {
  folder_status status = folder_status::failed;
  std::string reason;  // the system's message, for failed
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

}  // namespace gongjv::platform

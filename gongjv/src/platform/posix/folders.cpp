#include "platform/folders.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace gongjv::platform {

folder_attempt make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {folder_status::made, {}};
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR) return {folder_status::missing_parent, {}};
  if (error == EEXIST && folder_exists(path)) return {folder_status::exists, {}};
  return {folder_status::failed, std::strerror(error)};
}

bool folder_exists(const std::string& path) {
  struct stat found;
  return ::stat(path.c_str(), &found) == 0 && S_ISDIR(found.st_mode);
}

// Every byte but NUL may stand in a POSIX path.
std::string forbidden_character(const std::string&) {
  return {};
}

bool free_inodes(const std::string& folder, unsigned long long& count) {
  struct statvfs system;
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &system) != 0) return false;
  // A file system without an inode table reports none at all.
  if (system.f_files == 0) return false;
  count = system.f_favail;
  return true;
}

// The listing stream is opened at the first listing and takes the descriptor over.
struct open_folder {
  int descriptor = -1;
  DIR* listing = nullptr;
};

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

open_folder* held(int descriptor, std::string& reason) {
  if (descriptor < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  return new open_folder{descriptor, nullptr};
}

}  // namespace

open_folder* open_folder_at(const std::string& path, std::string& reason) {
  return held(::open(path.empty() ? "." : path.c_str(), folder_flags), reason);
}

open_folder* open_folder_in(open_folder& parent, const std::string& name, std::string& reason) {
  return held(::openat(parent.descriptor, name.c_str(), folder_flags), reason);
}

folder_attempt make_folder_in(open_folder& parent, const std::string& name) {
  if (::mkdirat(parent.descriptor, name.c_str(), 0777) == 0) return {folder_status::made, {}};
  const int error = errno;
  if (error == EEXIST && is_folder_in(parent, name)) return {folder_status::exists, {}};
  return {folder_status::failed, std::strerror(error)};
}

bool is_folder_in(open_folder& parent, const std::string& name) {
  struct stat found;
  return ::fstatat(parent.descriptor, name.c_str(), &found, 0) == 0 && S_ISDIR(found.st_mode);
}

bool list_folder(open_folder& folder,
                 const std::function<void(const std::string& name, entry_kind kind)>& each,
                 std::string& reason) {
  if (!folder.listing) {
    folder.listing = ::fdopendir(folder.descriptor);
    if (!folder.listing) {
      reason = std::strerror(errno);
      return false;
    }
  }
  ::rewinddir(folder.listing);
  std::string name;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder.listing);
    if (!entry) break;
    name = entry->d_name;
    if (name == "." || name == "..") continue;
    each(name, entry->d_type == DT_DIR                                  ? entry_kind::folder
               : entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN ? entry_kind::unknown
                                                                        : entry_kind::other);
  }
  if (errno != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

void close_folder(open_folder* folder) {
  if (!folder) return;
  if (folder->listing) {
    ::closedir(folder->listing);
  } else {
    ::close(folder->descriptor);
  }
  delete folder;
}

}  // namespace gongjv::platform

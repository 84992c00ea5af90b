#include "platform/folders.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

namespace gongjv::platform {

struct open_folder {
  int descriptor = -1;
};

namespace {

folder_failure system_failure(int error) {
  return {std::strerror(error), {error, std::system_category()}};
}

// Why a folder could not be made; something else of its name is in the way when mkdir finds the
// name taken by no folder.
folder_failure making_failure(int error) {
  return system_failure(error == EEXIST ? ENOTDIR : error);
}

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

#ifdef O_NOATIME
// Listing a folder would set its access time, a change to a folder that was there: folders are
// opened without it where the system allows (their owner, or with CAP_FOWNER); after a refusal
// as they are.
std::atomic<bool> keep_access_times{true};
#endif

int open_folder_descriptor(int parent, const char* name) {
#ifdef O_NOATIME
  if (keep_access_times.load(std::memory_order_relaxed)) {
    const int descriptor = ::openat(parent, name, folder_flags | O_NOATIME);
    if (descriptor >= 0 || errno != EPERM) return descriptor;
    keep_access_times.store(false, std::memory_order_relaxed);
  }
#endif
  return ::openat(parent, name, folder_flags);
}

open_folder* held(int descriptor, folder_failure& failure) {
  if (descriptor < 0) {
    failure = system_failure(errno);
    return nullptr;
  }
  return new open_folder{descriptor};
}

entry_kind kind_of(unsigned char type) {
  if (type == DT_DIR) return entry_kind::folder;
  return type == DT_LNK || type == DT_UNKNOWN ? entry_kind::unknown : entry_kind::other;
}

bool is_dot_or_dot_dot(std::string_view name) {
  return name == "." || name == "..";
}

}  // namespace

folder_attempt make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {folder_status::made, {}};
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR) return {folder_status::missing_parent, {}};
  if (error == EEXIST && folder_exists(path)) return {folder_status::exists, {}};
  return {folder_status::failed, making_failure(error)};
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

open_folder* open_folder_at(const std::string& path, folder_failure& failure) {
  return held(open_folder_descriptor(AT_FDCWD, path.empty() ? "." : path.c_str()), failure);
}

open_folder* open_folder_in(open_folder& parent, const std::string& name, folder_failure& failure) {
  return held(open_folder_descriptor(parent.descriptor, name.c_str()), failure);
}

folder_attempt make_folder_in(open_folder& parent, const std::string& name) {
  if (::mkdirat(parent.descriptor, name.c_str(), 0777) == 0) return {folder_status::made, {}};
  const int error = errno;
  if (error == EEXIST && is_folder_in(parent, name)) return {folder_status::exists, {}};
  return {folder_status::failed, making_failure(error)};
}

bool is_folder_in(open_folder& parent, const std::string& name) {
  struct stat found;
  return ::fstatat(parent.descriptor, name.c_str(), &found, 0) == 0 && S_ISDIR(found.st_mode);
}

#ifdef __linux__
// The entries come straight from getdents64, with no listing stream to set up for a folder read
// once, and a folder whose wanted entries are all found is read no further.
bool list_folder(open_folder& folder,
                 const std::function<bool(std::string_view name, entry_kind kind)>& each,
                 folder_failure& failure) {
  alignas(dirent64) char entries[32768];
  for (;;) {
    const ssize_t length = ::getdents64(folder.descriptor, entries, sizeof entries);
    if (length == 0) return true;
    if (length < 0) {
      failure = system_failure(errno);
      return false;
    }
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (!is_dot_or_dot_dot(name) && !each(name, kind_of(entry->d_type))) return true;
    }
  }
}
#else
bool list_folder(open_folder& folder,
                 const std::function<bool(std::string_view name, entry_kind kind)>& each,
                 folder_failure& failure) {
  // The stream takes a descriptor of its own, so that the folder's stays open after it.
  const int own = ::dup(folder.descriptor);
  DIR* listing = own < 0 ? nullptr : ::fdopendir(own);
  if (!listing) {
    failure = system_failure(errno);
    if (own >= 0) ::close(own);
    return false;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (!is_dot_or_dot_dot(name) && !each(name, kind_of(entry->d_type))) break;
  }
  ::closedir(listing);
  if (error != 0) failure = system_failure(error);
  return error == 0;
}
#endif

void close_folder(open_folder* folder) {
  if (!folder) return;
  ::close(folder->descriptor);
  delete folder;
}

}  // namespace gongjv::platform

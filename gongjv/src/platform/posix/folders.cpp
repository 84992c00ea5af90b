#include "platform/folders.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <atomic>
#include <cstring>
#include <string>

namespace gongjv::platform {

struct open_folder {
  int descriptor = -1;
  bool readable = true;  // false when opened for entering alone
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

int open_for_reading(int parent, const char* name, int flags) {
#ifdef O_NOATIME
  if (keep_access_times.load(std::memory_order_relaxed)) {
    const int descriptor = ::openat(parent, name, flags | O_NOATIME);
    if (descriptor >= 0 || errno != EPERM) return descriptor;
    keep_access_times.store(false, std::memory_order_relaxed);
  }
#endif
  return ::openat(parent, name, flags);
}

// A folder that may be entered but not read (mode 0300, say) is opened for entering alone, as
// mkdir -p goes through it: the folders in it are then made and found by name.
open_folder* open_folder_descriptor(int parent, const char* name, int flags,
                                    folder_failure& failure) {
  int descriptor = open_for_reading(parent, name, folder_flags | flags);
  bool readable = true;
#ifdef O_PATH
  if (descriptor < 0 && errno == EACCES) {
    descriptor = ::openat(parent, name, O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
    readable = false;
    if (descriptor < 0) errno = EACCES;
  }
#endif
  if (descriptor < 0) {
    failure = system_failure(errno);
    return nullptr;
  }
  return new open_folder{descriptor, readable};
}

entry_kind kind_of(unsigned char type) {
  switch (type) {
    case DT_DIR:
      return entry_kind::folder;
    case DT_LNK:
      return entry_kind::link;
    case DT_UNKNOWN:
      return entry_kind::unknown;
    default:
      return entry_kind::other;
  }
}

bool is_dot_or_dot_dot(std::string_view name) {
  return name == "." || name == "..";
}

// A listing that failed with errno.
listing refusal(folder_failure& failure) {
  if (errno == EACCES) return listing::not_permitted;
  failure = system_failure(errno);
  return listing::failed;
}

// Of a folder opened by its name alone, since it may not be read: not_permitted when it may be
// entered, so that its entries are reached by name, as a lookup in it shows; failed when not.
listing unread(open_folder& folder, folder_failure& failure) {
  struct stat itself;
  if (::fstatat(folder.descriptor, ".", &itself, 0) == 0) return listing::not_permitted;
  failure = system_failure(errno);
  return listing::failed;
}

}  // namespace

folder_attempt make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {folder_status::made, {}};
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR)
    return {folder_status::missing_parent, system_failure(error)};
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

bool free_bytes(const std::string& folder, unsigned long long& count) {
  struct statvfs system;
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &system) != 0) return false;
  const unsigned long long blocks = system.f_bavail, block = system.f_frsize;
  count = block != 0 && blocks > ~0ULL / block ? ~0ULL : blocks * block;
  return true;
}

open_folder* open_folder_at(const std::string& path, folder_failure& failure) {
  return open_folder_descriptor(AT_FDCWD, path.empty() ? "." : path.c_str(), 0, failure);
}

// O_NOFOLLOW: a link put in a folder's place, even between a look and the open, is not entered.
open_folder* open_folder_in(open_folder& parent, const std::string& name, folder_failure& failure) {
  return open_folder_descriptor(parent.descriptor, name.c_str(), O_NOFOLLOW, failure);
}

folder_attempt make_folder_in(open_folder& parent, const std::string& name) {
  if (::mkdirat(parent.descriptor, name.c_str(), 0777) == 0) return {folder_status::made, {}};
  const int error = errno;
  if (error == EEXIST) {
    folder_failure unseen;
    switch (entry_in(parent, name, unseen)) {
      case entry_kind::folder:
        return {folder_status::exists, {}};
      case entry_kind::link:
        return {folder_status::link, {}};
      default:
        break;
    }
  }
  return {folder_status::failed, making_failure(error)};
}

folder_failure file_in_the_way() {
  return making_failure(EEXIST);
}

bool refuses_new_folders(open_folder& folder, folder_failure& why) {
  int refusal = 0;
#ifdef __linux__
  // These hold only the names they make themselves: proc finds no other name to make, sysfs
  // refuses the make.
  struct statfs system;
  if (::fstatfs(folder.descriptor, &system) == 0) {
    if (system.f_type == PROC_SUPER_MAGIC) refusal = ENOENT;
    if (system.f_type == SYSFS_MAGIC) refusal = EPERM;
  }
#endif
  // In the order mkdir finds them: the mount before the folder's permissions, which faccessat
  // looks at first.
  struct statvfs mounted;
  if (refusal == 0 && ::fstatvfs(folder.descriptor, &mounted) == 0 &&
      (mounted.f_flag & ST_RDONLY)) {
    refusal = EROFS;
  }
  if (refusal == 0 && ::faccessat(folder.descriptor, ".", W_OK | X_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    refusal = errno;
  }
  if (refusal == 0) return false;
  why = system_failure(refusal);
  return true;
}

entry_kind entry_in(open_folder& parent, const std::string& name, folder_failure& failure) {
  struct stat found;
  if (::fstatat(parent.descriptor, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return entry_kind::missing;
    failure = system_failure(errno);
    return entry_kind::unknown;
  }
  if (S_ISDIR(found.st_mode)) return entry_kind::folder;
  return S_ISLNK(found.st_mode) ? entry_kind::link : entry_kind::other;
}

#ifdef __linux__
// The entries come straight from getdents64, with no listing stream to set up for a folder read
// once, and a folder whose wanted entries are all found is read no further.
listing list_folder(open_folder& folder,
                    const std::function<bool(std::string_view name, entry_kind kind)>& each,
                    folder_failure& failure) {
  if (!folder.readable) return unread(folder, failure);
  alignas(dirent64) char entries[32768];
  for (;;) {
    const ssize_t length = ::getdents64(folder.descriptor, entries, sizeof entries);
    if (length == 0) return listing::read;
    if (length < 0) return refusal(failure);
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (!is_dot_or_dot_dot(name) && !each(name, kind_of(entry->d_type))) return listing::read;
    }
  }
}
#else
listing list_folder(open_folder& folder,
                    const std::function<bool(std::string_view name, entry_kind kind)>& each,
                    folder_failure& failure) {
  if (!folder.readable) return unread(folder, failure);
  // The stream takes a descriptor of its own, so that the folder's stays open after it.
  const int own = ::dup(folder.descriptor);
  DIR* stream = own < 0 ? nullptr : ::fdopendir(own);
  if (!stream) {
    const int error = errno;
    if (own >= 0) ::close(own);
    errno = error;
    return refusal(failure);
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (!entry) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (!is_dot_or_dot_dot(name) && !each(name, kind_of(entry->d_type))) break;
  }
  ::closedir(stream);
  errno = error;
  return error == 0 ? listing::read : refusal(failure);
}
#endif

file_for_reading open_file_in(open_folder& parent, const std::string& name,
                              folder_failure& failure) {
  file_for_reading opened;
  const int descriptor = open_for_reading(
      parent.descriptor, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ENOENT) {
      opened.kind = entry_kind::missing;
    } else if (errno == ELOOP) {
      opened.kind = entry_kind::link;
    } else if (errno == ENXIO) {
      opened.kind = entry_kind::other;  // a socket, which cannot be opened
    } else {
      failure = system_failure(errno);
    }
    return opened;
  }
  struct stat found;
  if (::fstat(descriptor, &found) != 0) {
    failure = system_failure(errno);
    ::close(descriptor);
    return opened;
  }
  if (S_ISDIR(found.st_mode)) {
    opened.kind = entry_kind::folder;
    ::close(descriptor);
    return opened;
  }
  opened = {descriptor, entry_kind::other, S_ISREG(found.st_mode),
            static_cast<std::uint64_t>(found.st_size)};
  return opened;
}

void close_folder(open_folder* folder) {
  if (!folder) return;
  ::close(folder->descriptor);
  delete folder;
}

file_attempt make_file_in(open_folder& parent, const std::string& name) {
  const int descriptor = ::openat(parent.descriptor, name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor >= 0) return {folder_status::made, descriptor, {}};
  if (errno == EEXIST) return {folder_status::exists, no_file, {}};
  return {folder_status::failed, no_file, system_failure(errno)};
}

file_look look_at_file(open_folder& parent, const std::string& name, folder_failure& failure) {
  struct stat found;
  if (::fstatat(parent.descriptor, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    failure = system_failure(errno);
    return {entry_kind::unknown};
  }
  if (S_ISREG(found.st_mode)) {
    return {entry_kind::other, true, static_cast<std::uint64_t>(found.st_size)};
  }
  if (S_ISDIR(found.st_mode)) return {entry_kind::folder};
  return {S_ISLNK(found.st_mode) ? entry_kind::link : entry_kind::other};
}

file open_file_at_end(open_folder& parent, const std::string& name, std::uint64_t& size,
                      folder_failure& failure) {
  const int descriptor = ::openat(parent.descriptor, name.c_str(),
                                  O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    failure = system_failure(errno);
    return no_file;
  }
  // Opened without waiting, so that a pipe put in the file's place holds nothing up.
  struct stat found;
  const int error = ::fstat(descriptor, &found) != 0 ? errno : S_ISREG(found.st_mode) ? 0 : EINVAL;
  if (error != 0) {
    failure = system_failure(error);
    ::close(descriptor);
    return no_file;
  }
  size = static_cast<std::uint64_t>(found.st_size);
  return descriptor;
}

unsigned folder_handles_left() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > plenty_of_folder_handles) {
    return plenty_of_folder_handles;
  }
  // Under a low limit the descriptors open are few enough to be counted one by one.
  unsigned left = 0;
  for (int descriptor = 0; static_cast<rlim_t>(descriptor) < limit.rlim_cur; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) ++left;
  }
  return left;
}

}  // namespace gongjv::platform

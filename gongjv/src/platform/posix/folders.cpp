#include "platform/folders.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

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

}  // namespace gongjv::platform

// A small tmpfs with few inodes, for the cases that fill a file system (Linux). It is mounted in
// a mount namespace of the test process's own, so that it is gone when the process ends whatever
// happens to the test. Needs root; mounted() tells whether it could be had.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <string>

namespace gongjv::testing {

class small_file_system {
 public:
  // inodes counts the root folder too; size is in tmpfs's terms ("4k", "4m").
  small_file_system(const std::string& mount_point, unsigned inodes, const std::string& size)
      : mount_point_(mount_point) {
    // The namespace is private, so that neither this mount nor its end reaches the system's.
    const std::string options = "size=" + size + ",nr_inodes=" + std::to_string(inodes);
    mounted_ = ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~small_file_system() {
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
  }
  small_file_system(const small_file_system&) = delete;
  small_file_system& operator=(const small_file_system&) = delete;

  bool mounted() const { return mounted_; }

  unsigned long long free_inodes() const {
    struct statvfs system {};
    return ::statvfs(mount_point_.c_str(), &system) == 0 ? system.f_favail : 0;
  }

 private:
  std::string mount_point_;
  bool mounted_ = false;
};

}  // namespace gongjv::testing

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <gongjv>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace gongjv::testing {

class temp_folder {
 public:
  // A folder in under, the system's temporary folder unless a test needs another file system.
  explicit temp_folder(
      const std::filesystem::path& under = std::filesystem::temp_directory_path()) {
    std::random_device random;
    root_ = under / ("gongjv-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directory(root_);
  }
  ~temp_folder() {
    // Folders a test made read-only must open again before they can be removed.
    namespace fs = std::filesystem;
    for (const auto& folder : immutable_) set_immutable(folder, false);
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto entry = fs::recursive_directory_iterator(root_, ignored);
         entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
      if (entry->is_directory(ignored)) {
        fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(root_, ignored);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  // The folder, then relative with '/' turned into the platform's separator.
  std::string at(const std::string& relative = {}) const {
    std::string path = root_.string() + path_separator;
    for (char c : relative) path += c == '/' ? path_separator : c;
    return path;
  }

  // Every file and folder below, as relative paths with '/'; folders end in '/'.
  std::set<std::string> contents() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      std::string relative = entry.path().lexically_relative(root_).generic_string();
      if (entry.is_directory()) relative += '/';
      found.insert(relative);
    }
    return found;
  }

  // A folder below in which nothing can be made. Permission bits do not stop root, so when the
  // tests run as root the folder is also marked immutable, where the file system allows it.
  // False when no such folder can be had here.
  bool make_read_only_folder(const std::string& relative) {
    namespace fs = std::filesystem;
    fs::create_directory(at(relative));
    fs::permissions(at(relative), fs::perms::owner_read | fs::perms::owner_exec);
#ifdef __linux__
    if (::geteuid() != 0) return true;
    if (!set_immutable(at(relative), true)) return false;
    immutable_.push_back(at(relative));
    return true;
#else
    return true;
#endif
  }

  // A file system in memory where there is one (/dev/shm), else the system's temporary folder:
  // for tests that would otherwise time a disk, or make trees that a disk takes long to remove.
  static std::filesystem::path in_memory() {
    std::error_code error;
    return std::filesystem::is_directory("/dev/shm", error)
               ? std::filesystem::path("/dev/shm")
               : std::filesystem::temp_directory_path();
  }

  static void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static bool set_immutable([[maybe_unused]] const std::string& folder, [[maybe_unused]] bool on) {
#ifdef __linux__
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(descriptor);
    return done;
#else
    return false;
#endif
  }

  std::filesystem::path root_;
  std::vector<std::string> immutable_;
};

}  // namespace gongjv::testing

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <gongjv>
#include <iterator>
#include <random>
#include <set>
#include <string>

namespace gongjv::testing {

class temp_folder {
 public:
  temp_folder() {
    std::random_device random;
    root_ = std::filesystem::temp_directory_path() /
            ("gongjv-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directory(root_);
  }
  ~temp_folder() {
    // Folders a test made read-only must open again before they can be removed.
    namespace fs = std::filesystem;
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

  // A folder below, whose entries its owner can read but not change.
  void make_read_only_folder(const std::string& relative) const {
    namespace fs = std::filesystem;
    fs::create_directory(at(relative));
    fs::permissions(at(relative), fs::perms::owner_read | fs::perms::owner_exec);
  }

  static void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path root_;
};

}  // namespace gongjv::testing

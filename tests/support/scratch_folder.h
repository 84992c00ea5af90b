// A fresh folder of real files for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>

namespace gongjv::testing {

class scratch_folder {
 public:
  scratch_folder() {
    std::random_device random;
    root_ = std::filesystem::temp_directory_path() /
            ("gongjv-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directory(root_);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;
  ~scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  const std::filesystem::path& root() const { return root_; }

  // The path of name inside the folder, as the narrow string the file functions take.
  std::string path(std::string_view name) const { return (root_ / name).string(); }

  void write(std::string_view name, const std::string& bytes) const {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }

  std::string read(std::string_view name) const {
    std::ifstream file(root_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  bool exists(std::string_view name) const { return std::filesystem::exists(root_ / name); }

  // Every entry's name, so that a test can see that nothing was left behind.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(root_))
      found.insert(entry.path().filename().string());
    return found;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace gongjv::testing

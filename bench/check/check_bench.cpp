// The peers of wenjian --check over the same tree, each a bare loop over its files' paths in the
// tree's order: one that makes them (the tree the check reads, with the library's content) and
// one that reads every byte and does nothing with it.
//   check_bench make ROOT LAYERS FOLDERS FILES SIZE   makes the files in the folders there
//   check_bench read ROOT LAYERS FOLDERS FILES        open, read to the end, close each file
//   check_bench check ROOT LAYERS FOLDERS FILES SIZE JOBS   the library's check_tree of it
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gongjv>
#include <string>
#include <vector>

namespace {

// Calls each with the path of every file of the last layer, below root (which ends in '/'), and
// the path the content is drawn for.
void each_file(const std::string& root, int layers, int folders, unsigned long long files,
               const std::function<void(const std::string& path, const std::string& key)>& each) {
  const std::function<void(const std::string&, int)> walk = [&](const std::string& folder,
                                                                int depth) {
    if (depth == layers) {
      for (unsigned long long file = 1; file <= files; ++file) {
        const std::string key = folder + "f" + std::to_string(file);
        each(root + key, key);
      }
      return;
    }
    for (int index = 1; index <= folders; ++index) {
      walk(folder + "w" + std::to_string(index) + "/", depth + 1);
    }
  };
  walk("", 0);
}

}  // namespace

int main(int count, char** arguments) {
  if (count < 6) {
    std::fprintf(stderr, "usage: check_bench make|read ROOT LAYERS FOLDERS FILES [SIZE]\n");
    return 2;
  }
  const std::string what = arguments[1], root = arguments[2];
  const int layers = std::atoi(arguments[3]), folders = std::atoi(arguments[4]);
  const unsigned long long files = std::strtoull(arguments[5], nullptr, 10);
  if (what == "make") {
    const unsigned long long size = count > 6 ? std::strtoull(arguments[6], nullptr, 10) : 0;
    const gongjv::tree_files shape{files, false, size, size};
    std::vector<char> bytes(size);
    bool failed = false;
    each_file(root, layers, folders, files, [&](const std::string& path, const std::string& key) {
      gongjv::tree_file_content(shape.seed, key, 0, bytes.data(), bytes.size());
      const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(size) ||
          ::close(file) != 0) {
        failed = true;
      }
    });
    return failed ? 1 : 0;
  }
  if (what == "check") {
    const unsigned long long size = std::strtoull(arguments[6], nullptr, 10);
    const auto jobs = static_cast<unsigned>(std::strtoul(arguments[7], nullptr, 10));
    const auto check =
        gongjv::check_tree({layers, folders, root, {files, false, size, size}}, {jobs, {}, {}});
    std::printf("%llu files, %llu bytes\n", check.files, check.bytes);
    return check.exact() ? 0 : 1;
  }
  char buffer[65536];
  unsigned long long read_in_all = 0;
  each_file(root, layers, folders, files, [&](const std::string& path, const std::string&) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;) read_in_all += got;
    ::close(file);
  });
  std::printf("%llu bytes\n", read_in_all);
  return 0;
}

// The peer of wenjian --check that does the least: a bare loop of open, read to the end and close
// over the paths of the tree's files, in the tree's order, that does nothing with the bytes.
//   check_bench ROOT LAYERS FOLDERS FILES   ROOT ending in '/', its files in the last layer
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Calls each with the path of every file of the last layer, below root.
void each_file(const std::string& root, int layers, int folders, unsigned long long files,
               const std::function<void(const std::string& path)>& each) {
  const std::function<void(const std::string&, int)> walk = [&](const std::string& folder,
                                                                int depth) {
    if (depth == layers) {
      for (unsigned long long file = 1; file <= files; ++file) {
        each(folder + "f" + std::to_string(file));
      }
      return;
    }
    for (int index = 1; index <= folders; ++index) {
      walk(folder + "w" + std::to_string(index) + "/", depth + 1);
    }
  };
  walk(root, 0);
}

}  // namespace

int main(int count, char** arguments) {
  if (count != 5) {
    std::fprintf(stderr, "usage: check_bench ROOT LAYERS FOLDERS FILES\n");
    return 2;
  }
  const int layers = std::atoi(arguments[2]), folders = std::atoi(arguments[3]);
  const unsigned long long files = std::strtoull(arguments[4], nullptr, 10);
  char buffer[65536];
  unsigned long long read_in_all = 0;
  each_file(arguments[1], layers, folders, files, [&](const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return;
    for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;) {
      read_in_all += static_cast<unsigned long long>(got);
    }
    ::close(file);
  });
  std::printf("%llu bytes\n", read_in_all);
  return 0;
}

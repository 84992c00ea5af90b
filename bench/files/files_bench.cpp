// Trees of files of 4 KiB made by wenjian, by a bare loop of open(2), write(2) and close(2) over
// the same paths (with a mkdir(2) for each folder), the same loop renaming each file from a
// temporary name (what that way of surviving an interruption would cost), and by fs_mark making as
// many files of the same size without syncing: a small tree (10,000 files) and one of a million.
// Wall-clock seconds, the median of the rounds, and the ratios.
//   files_bench WENJIAN FOLDER [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t file_size = 4096;

struct tree {
  const char* label;
  int layers, per_folder, files;
};
// The files lie in the last layer: 1,000 folders of 10, and 10,000 of 100.
const tree trees[] = {{"10,000 files (3 x 10, 10 a folder)", 3, 10, 10},
                      {"1,000,000 files (4 x 10, 100 a folder)", 4, 10, 100}};

void run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed");
  }
}

// The bare loop: each folder made, then its files, depth first, by full paths; with renamed,
// each file written under a temporary name and renamed to its own, as a build that never leaves
// a file cut short under its name would.
void bare_loop(const tree& shape, const std::string& folder, int depth, const char* content,
               bool renamed = false) {
  if (depth == shape.layers) {
    for (int index = 1; index <= shape.files; ++index) {
      const std::string path = folder + "f" + std::to_string(index);
      const std::string written = renamed ? folder + ".f" + std::to_string(index) + ".tmp" : path;
      const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 || ::write(fd, content, file_size) != static_cast<ssize_t>(file_size) ||
          ::close(fd) != 0 || (renamed && ::rename(written.c_str(), path.c_str()) != 0)) {
        throw std::runtime_error("cannot write " + path);
      }
    }
    return;
  }
  for (int index = 1; index <= shape.per_folder; ++index) {
    const std::string child = folder + "w" + std::to_string(index) + "/";
    if (::mkdir(child.c_str(), 0777) != 0) throw std::runtime_error("cannot make " + child);
    bare_loop(shape, child, depth + 1, content, renamed);
  }
}

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: files_bench WENJIAN FOLDER [ROUNDS]\n");
    return 2;
  }
  const std::string wenjian = argv[1];
  const std::string root = std::string(argv[2]) + "/files-bench";
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const bool fs_mark = std::system("command -v fs_mark > /dev/null") == 0;
  std::vector<char> content(file_size, 'x');
  std::printf("%-40s %12s %12s %12s %14s %12s   %s\n", "fresh tree of 4 KiB files", "wenjian -j 1",
              "wenjian -j 2", "bare loop", "loop + rename", "fs_mark -S0",
              "wenjian -j 1 / bare, / fs_mark");
  for (const auto& shape : trees) {
    const std::string target = root + "/t/";
    const auto fresh = [&] {
      std::filesystem::remove_all(root);
      std::filesystem::create_directories(target);
      ::sync();
    };
    const std::vector<std::string> build = {wenjian,
                                            "--files",
                                            std::to_string(shape.files),
                                            "--size",
                                            std::to_string(file_size),
                                            std::to_string(shape.layers),
                                            std::to_string(shape.per_folder),
                                            target};
    auto with_jobs = build;
    with_jobs.insert(with_jobs.begin() + 1, {"-j", "2"});
    const int folders_with_files = [&] {
      int count = 1;
      for (int layer = 0; layer < shape.layers; ++layer) count *= shape.per_folder;
      return count;
    }();
    const std::vector<std::string> mark = {"fs_mark",
                                           "-S0",
                                           "-k",
                                           "-L1",
                                           "-t1",
                                           "-s",
                                           std::to_string(file_size),
                                           "-n",
                                           std::to_string(folders_with_files * shape.files),
                                           "-D",
                                           std::to_string(folders_with_files),
                                           "-N",
                                           std::to_string(shape.files),
                                           "-d",
                                           target,
                                           "-l",
                                           root + "/fs_mark.log"};
    std::vector<double> one, two, bare, renamed, marked;
    for (int round = 0; round < rounds; ++round) {
      fresh();
      one.push_back(seconds_of([&] { run(build); }));
      fresh();
      two.push_back(seconds_of([&] { run(with_jobs); }));
      fresh();
      bare.push_back(seconds_of([&] { bare_loop(shape, target, 0, content.data()); }));
      fresh();
      renamed.push_back(seconds_of([&] { bare_loop(shape, target, 0, content.data(), true); }));
      if (fs_mark) {
        fresh();
        marked.push_back(seconds_of([&] { run(mark); }));
      }
    }
    std::filesystem::remove_all(root);
    const double wenjian_time = median(one), bare_time = median(bare);
    char mark_text[32] = "not installed", mark_ratio[32] = "-";
    if (fs_mark) {
      std::snprintf(mark_text, sizeof mark_text, "%.3f s", median(marked));
      std::snprintf(mark_ratio, sizeof mark_ratio, "%.2fx", wenjian_time / median(marked));
    }
    std::printf("%-40s %10.3f s %10.3f s %10.3f s %12.3f s %12s   %.2fx, %s\n", shape.label,
                wenjian_time, median(two), bare_time, median(renamed), mark_text,
                wenjian_time / bare_time, mark_ratio);
  }
  return 0;
}

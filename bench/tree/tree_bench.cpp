// wenjian against the limit and a common peer: the same trees built on one file system by
//   - a bare loop of mkdir(2) over every folder in depth-first order (the least work possible),
//   - wenjian, the whole program with its answers piped in,
//   - mkdir -p fed every leaf path through xargs,
// each first into an empty folder, then again over the tree it made.
//
//   tree_bench WENJIAN FOLDER [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using seconds = double;

// Wall-clock time, and processor time of this process and its children together, which a busy
// machine disturbs less.
struct timing {
  seconds wall = 0;
  seconds processor = 0;
};

struct tree_shape {
  int depth;
  int per_folder;
};

// Every folder of the tree below root, parents before children, indices ascending.
std::vector<std::string> folders_of(const std::string& root, tree_shape shape, bool leaves_only) {
  std::vector<std::string> found;
  std::function<void(const std::string&, int)> walk = [&](const std::string& path, int depth) {
    for (int index = 1; index <= shape.per_folder; ++index) {
      const std::string child = path + "w" + std::to_string(index) + "/";
      if (!leaves_only || depth == 1) found.push_back(child);
      if (depth > 1) walk(child, depth - 1);
    }
  };
  walk(root, shape.depth);
  return found;
}

seconds processor_time() {
  seconds total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage;
    getrusage(who, &usage);
    for (const auto& part : {usage.ru_utime, usage.ru_stime}) {
      total += static_cast<seconds>(part.tv_sec) + static_cast<seconds>(part.tv_usec) / 1e6;
    }
  }
  return total;
}

timing time_of(const std::function<void()>& work) {
  const seconds processor_start = processor_time();
  const auto start = std::chrono::steady_clock::now();
  work();
  return {std::chrono::duration<seconds>(std::chrono::steady_clock::now() - start).count(),
          processor_time() - processor_start};
}

// Runs argv with standard input from input_file and standard output thrown away.
void run(const std::vector<std::string>& argv, const std::string& input_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

struct tool {
  const char* name;
  // Builds the tree below root (which ends in '/') and gives the time of the building alone;
  // called twice, the second time over the tree it made.
  std::function<timing(const std::string& root)> build;
};

timing median(std::vector<timing> times) {
  timing middle;
  std::sort(times.begin(), times.end(), [](timing a, timing b) { return a.wall < b.wall; });
  middle.wall = times[times.size() / 2].wall;
  std::sort(times.begin(), times.end(),
            [](timing a, timing b) { return a.processor < b.processor; });
  middle.processor = times[times.size() / 2].processor;
  return middle;
}

std::string file_system_of(const std::string& folder) {
  struct statfs about;
  if (statfs(folder.c_str(), &about) != 0) return "?";
  switch (about.f_type) {
    case 0x01021994:
      return "tmpfs";
    case 0xEF53:
      return "ext2/3/4";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x794C7630:
      return "overlayfs";
    default:
      return "other";
  }
}

void bench_tree(const std::string& wenjian, const std::string& folder, tree_shape shape,
                int rounds) {
  const std::string label = std::to_string(shape.depth) + "-" + std::to_string(shape.per_folder);
  const std::string answers = folder + "/answers-" + label;
  const std::string leaves = folder + "/leaves-" + label;
  const std::size_t total = folders_of("", shape, false).size();

  const std::array<tool, 3> tools = {{
      {"mkdir(2) loop",
       [&](const std::string& root) {
         // The root too, which the other two make as the parent of its first folder.
         auto paths = folders_of(root, shape, false);
         paths.insert(paths.begin(), root);
         return time_of([&] {
           for (const auto& path : paths) {
             if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
               throw std::runtime_error(path + ": " + std::strerror(errno));
             }
           }
         });
       }},
      {"wenjian",
       [&](const std::string& root) {
         write_file(answers, std::to_string(shape.depth) + "\n" + std::to_string(shape.per_folder) +
                                 "\n" + root + "\n");
         return time_of([&] { run({wenjian}, answers); });
       }},
      {"mkdir -p (xargs)",
       [&](const std::string& root) {
         std::string list;
         for (const auto& path : folders_of(root, shape, true)) list += path + '\0';
         write_file(leaves, list);
         return time_of([&] { run({"xargs", "-0", "mkdir", "-p"}, leaves); });
       }},
  }};

  std::array<std::vector<timing>, 3> first, again;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < tools.size(); ++turn) {
      const std::size_t which = (turn + static_cast<std::size_t>(round)) % tools.size();
      const std::string root = folder + "/tree-" + label + "-" + std::to_string(which) + "/";
      first[which].push_back(tools[which].build(root));
      again[which].push_back(tools[which].build(root));
      run({"rm", "-rf", root}, "/dev/null");
    }
  }

  std::printf("tree D=%d N=%d: %zu folders; medians of %d rounds; wall-clock (processor) time\n",
              shape.depth, shape.per_folder, total, rounds);
  std::printf("  %-17s %21s %10s %15s   %21s %15s\n", "", "first run", "folders/s", "vs loop",
              "existing tree", "vs loop");
  const timing loop_first = median(first[0]), loop_again = median(again[0]);
  for (std::size_t which = 0; which < tools.size(); ++which) {
    const timing made = median(first[which]), kept = median(again[which]);
    std::printf(
        "  %-17s %7.3f s (%7.3f s) %10.0f %6.2fx (%5.2fx)   %7.3f s (%7.3f s) %6.2fx (%5.2fx)\n",
        tools[which].name, made.wall, made.processor, static_cast<double>(total) / made.wall,
        made.wall / loop_first.wall, made.processor / loop_first.processor, kept.wall,
        kept.processor, kept.wall / loop_again.wall, kept.processor / loop_again.processor);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tree_bench WENJIAN FOLDER [ROUNDS]\n");
    return 2;
  }
  const std::string wenjian = argv[1];
  const std::string folder = argv[2];
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  mkdir(folder.c_str(), 0777);
  std::printf("file system: %s at %s\n", file_system_of(folder).c_str(), folder.c_str());
  std::fflush(stdout);
  try {
    bench_tree(wenjian, folder, {5, 10}, rounds);
    bench_tree(wenjian, folder, {3, 48}, rounds);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tree_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}

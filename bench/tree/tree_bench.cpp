// wenjian against the limit and its peers, side by side, on the file system of FOLDER:
//   - a fresh tree and a re-run over it, by wenjian -j 1 and -j 2, by a bare loop of mkdir(2)
//     over every folder in depth-first order (the least work possible), and by mkdir -p fed every
//     leaf path through xargs;
//   - a dry run over an existing million-folder tree, against a bare stat(2) loop over every
//     folder and find -type d.
// With --network, FOLDER is on a network file system (sshfs, NFS), where each mkdir waits for a
// round trip: a fresh tree and a re-run by the bare loop and by wenjian -j 1, 4, 16 and 64, with
// the processor time per folder of the tool and of the processes PID... and their descendants
// (the file system's client and server), and the time one request takes.
//
//   tree_bench [--network] WENJIAN FOLDER [ROUNDS [PID...]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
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

// Starts argv with standard input from input_file and standard output thrown away.
pid_t start(const std::vector<std::string>& argv, const std::string& input_file) {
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
  return child;
}

void check_status(int status, const std::string& program) {
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(program + " failed");
}

void run(const std::vector<std::string>& argv, const std::string& input_file) {
  int status = 0;
  waitpid(start(argv, input_file), &status, 0);
  check_status(status, argv[0]);
}

// Makes every folder of paths by mkdir(2), in order; one that is there already is left.
void make_each(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
      throw std::runtime_error(path + ": " + std::strerror(errno));
    }
  }
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Writes the file system's changes out, so that a tool does not pay for the one before it.
void write_back(const std::string& folder) {
  run({"sync", "-f", folder}, "/dev/null");
}

struct tool {
  const char* name;
  // Works on the tree below root (which ends in '/') and gives the time of that work alone.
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
    case 0x65735546:
      return "fuse";
    default:
      return "other";
  }
}

// wenjian's arguments for the tree below root, after the options given.
std::vector<std::string> wenjian_run(const std::string& wenjian, std::vector<std::string> options,
                                     tree_shape shape, const std::string& root) {
  options.insert(options.begin(), wenjian);
  for (const auto& word : {std::to_string(shape.depth), std::to_string(shape.per_folder), root}) {
    options.push_back(word);
  }
  return options;
}

void print_header(const char* what, tree_shape shape, int rounds) {
  std::printf("%s D=%d N=%d: %zu folders; medians of %d rounds; wall-clock (processor) time\n",
              what, shape.depth, shape.per_folder, folders_of("", shape, false).size(), rounds);
}

void print_row(const char* name, timing time, timing peer, std::size_t folders) {
  std::printf("  %-20s %7.3f s (%7.3f s) %10.0f %6.2fx (%5.2fx)", name, time.wall, time.processor,
              static_cast<double>(folders) / time.wall, time.wall / peer.wall,
              time.processor / peer.processor);
}

constexpr int re_runs_per_round = 5;

// Each tool builds the tree into an empty folder, then again over the tree it made; the order of
// the tools turns with each round so that none always follows the same one.
void bench_fresh_and_again(const std::string& wenjian, const std::string& folder, tree_shape shape,
                           int rounds) {
  const std::string leaves = folder + "/leaves";
  const std::size_t total = folders_of("", shape, false).size();
  const auto by_wenjian = [&](const char* jobs) {
    return [&wenjian, &shape, jobs](const std::string& root) {
      return time_of([&] { run(wenjian_run(wenjian, {"-j", jobs}, shape, root), "/dev/null"); });
    };
  };

  const std::array<tool, 4> tools = {{
      {"mkdir(2) loop",
       [&](const std::string& root) {
         // The root too, which the others make as the parent of its first folder.
         auto paths = folders_of(root, shape, false);
         paths.insert(paths.begin(), root);
         return time_of([&] { make_each(paths); });
       }},
      {"wenjian -j 1", by_wenjian("1")},
      {"wenjian -j 2", by_wenjian("2")},
      {"mkdir -p (xargs)",
       [&](const std::string& root) {
         std::string list;
         for (const auto& path : folders_of(root, shape, true)) list += path + '\0';
         write_file(leaves, list);
         return time_of([&] { run({"xargs", "-0", "mkdir", "-p"}, leaves); });
       }},
  }};

  std::array<std::vector<timing>, tools.size()> first, again;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < tools.size(); ++turn) {
      const std::size_t which = (turn + static_cast<std::size_t>(round)) % tools.size();
      const std::string root = folder + "/tree-" + std::to_string(which) + "/";
      first[which].push_back(tools[which].build(root));
      write_back(folder);
      // A re-run takes a tenth of a second: several per round steady its median.
      for (int again_run = 0; again_run < re_runs_per_round; ++again_run) {
        again[which].push_back(tools[which].build(root));
      }
      run({"rm", "-rf", root}, "/dev/null");
      write_back(folder);
    }
  }

  print_header("fresh tree and re-runs (5 a round)", shape, rounds);
  std::printf("  %-20s %21s %10s %15s   %21s %15s\n", "", "fresh tree", "folders/s", "vs loop",
              "re-run over it", "vs loop");
  const timing loop_first = median(first[0]), loop_again = median(again[0]);
  for (std::size_t which = 0; which < tools.size(); ++which) {
    const timing kept = median(again[which]);
    print_row(tools[which].name, median(first[which]), loop_first, total);
    std::printf("   %7.3f s (%7.3f s) %6.2fx (%5.2fx)\n", kept.wall, kept.processor,
                kept.wall / loop_again.wall, kept.processor / loop_again.processor);
  }
  std::fflush(stdout);
}

// Times each tool over one existing tree, the tools taking turns; prints them against the first.
void bench_over_existing(const char* what, tree_shape shape, int rounds,
                         const std::vector<tool>& tools, const std::string& root) {
  std::vector<std::vector<timing>> times(tools.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < tools.size(); ++turn) {
      const std::size_t which = (turn + static_cast<std::size_t>(round)) % tools.size();
      times[which].push_back(tools[which].build(root));
    }
  }
  print_header(what, shape, rounds);
  const std::size_t total = folders_of("", shape, false).size();
  for (std::size_t which = 0; which < tools.size(); ++which) {
    print_row(tools[which].name, median(times[which]), median(times[0]), total);
    std::printf("\n");
  }
  std::fflush(stdout);
}

void bench_dry_run(const std::string& wenjian, const std::string& folder, tree_shape shape,
                   int rounds) {
  const std::string root = folder + "/existing/";
  const timing made = time_of([&] {
    run(wenjian_run(wenjian, {"-j", "2"}, shape, root), "/dev/null");
  });
  std::printf("dry run over an existing tree (made by wenjian -j 2 in %.3f s, %.0f folders/s)\n",
              made.wall, static_cast<double>(folders_of("", shape, false).size()) / made.wall);
  const std::vector<tool> tools = {
      {"wenjian --dry-run",
       [&](const std::string& at) {
         return time_of([&] { run(wenjian_run(wenjian, {"--dry-run"}, shape, at), "/dev/null"); });
       }},
      {"stat(2) loop",
       [&](const std::string& at) {
         const auto paths = folders_of(at, shape, false);
         return time_of([&] {
           std::size_t there = 0;
           for (const auto& path : paths) {
             struct stat about;
             there += stat(path.c_str(), &about) == 0 && S_ISDIR(about.st_mode);
           }
           if (there != paths.size()) throw std::runtime_error(at + ": tree incomplete");
         });
       }},
      {"find -type d",
       [&](const std::string& at) {
         return time_of([&] { run({"find", at, "-type", "d"}, "/dev/null"); });
       }},
  };
  bench_over_existing("dry run", shape, rounds, tools, root);
  run({"rm", "-rf", root}, "/dev/null");
}

// The processor ticks of the whole machine, busy and in all, from /proc/stat.
struct machine_ticks {
  unsigned long long busy = 0, all = 0;
};

machine_ticks read_machine_ticks() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, waiting = 0, irq = 0, softirq = 0,
                     steal = 0;
  stat >> cpu >> user >> nice >> system >> idle >> waiting >> irq >> softirq >> steal;
  const unsigned long long busy = user + nice + system + irq + softirq + steal;
  return {busy, busy + idle + waiting};
}

// The processor time of the given processes and all their descendants, living or waited for:
// the file system's client and server (sshfs, ssh, the relay, sshd and its sftp server).
seconds processor_time_of(const std::vector<pid_t>& roots) {
  struct process {
    pid_t parent;
    unsigned long long ticks;
  };
  std::map<pid_t, process> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    // After the command's name: state, parent, then 10 fields to utime, stime, cutime, cstime.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    process found{};
    fields >> field >> found.parent;
    for (int skipped = 0; skipped < 10; ++skipped) fields >> field;
    for (int part = 0; part < 4; ++part) {
      unsigned long long ticks = 0;
      fields >> ticks;
      found.ticks += ticks;
    }
    processes[std::stoi(name)] = found;
  }
  unsigned long long ticks = 0;
  for (const auto& [pid, about] : processes) {
    for (pid_t at = pid; at > 1 && processes.count(at); at = processes[at].parent) {
      if (std::find(roots.begin(), roots.end(), at) != roots.end()) {
        ticks += about.ticks;
        break;
      }
    }
  }
  return static_cast<seconds>(ticks) / static_cast<seconds>(sysconf(_SC_CLK_TCK));
}

// The time one request takes there: the median over stats of names that are not there, each
// of which the file system must ask its server about.
seconds round_trip(const std::string& folder) {
  std::vector<seconds> times;
  for (int ask = 0; ask < 51; ++ask) {
    const std::string missing =
        folder + "/missing-" + std::to_string(getpid()) + "-" + std::to_string(ask);
    times.push_back(time_of([&] {
                      struct stat about;
                      stat(missing.c_str(), &about);
                    }).wall);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Runs argv, as run does, and gives the most threads it was seen to have.
unsigned run_counting_threads(const std::vector<std::string>& argv) {
  const pid_t child = start(argv, "/dev/null");
  unsigned most = 0;
  int status = 0;
  // Looked at every 5 ms: the runs over a network take seconds.
  while (waitpid(child, &status, WNOHANG) == 0) {
    std::ifstream about("/proc/" + std::to_string(child) + "/status");
    for (std::string line; std::getline(about, line);) {
      if (line.rfind("Threads:", 0) == 0) {
        most = std::max(most, static_cast<unsigned>(std::stoul(line.substr(8))));
      }
    }
    usleep(5000);
  }
  check_status(status, argv[0]);
  return most;
}

// A fresh tree and a re-run over it on a network file system, where each mkdir waits for a
// round trip: the bare mkdir(2) loop, and wenjian with ever more threads. Each run makes its tree
// under a name of its own, since removing one through the mount costs as much as making it.
constexpr unsigned cache_lifetime = 21;  // seconds

void bench_network(const std::string& wenjian, const std::string& folder, tree_shape shape,
                   int rounds, const std::vector<pid_t>& link) {
  const std::size_t total = folders_of("", shape, false).size();
  std::printf("one request's round trip (a stat of a missing name, median of 51): %.3f ms\n",
              round_trip(folder) * 1e3);
  const std::array<const char*, 5> tools = {"mkdir(2) loop", "1", "4", "16", "64"};
  // Wall-clock time, then processor time of everything that does the work: the tool, and the
  // file system's client and server.
  struct measured {
    std::vector<timing> fresh, again;
    std::vector<double> busy;  // cores of the machine busy during the fresh tree
    unsigned threads = 0;
  };
  std::array<measured, tools.size()> times;
  const auto cores = static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));
  const auto build = [&](std::size_t which, const std::string& root) {
    const auto paths = folders_of(root, shape, false);
    const seconds link_before = processor_time_of(link);
    timing time = time_of([&] {
      if (which == 0) {
        make_each(paths);
      } else {
        times[which].threads =
            std::max(times[which].threads,
                     run_counting_threads(wenjian_run(wenjian, {"-j", tools[which]}, shape, root)));
      }
    });
    time.processor += processor_time_of(link) - link_before;
    return time;
  };
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < tools.size(); ++turn) {
      const std::size_t which = (turn + static_cast<std::size_t>(round)) % tools.size();
      const std::string root =
          folder + "/tree-" + std::to_string(which) + "-" + std::to_string(round) + "/";
      mkdir(root.c_str(), 0777);
      const machine_ticks before = read_machine_ticks();
      times[which].fresh.push_back(build(which, root));
      const machine_ticks after = read_machine_ticks();
      times[which].busy.push_back(cores * static_cast<double>(after.busy - before.busy) /
                                  static_cast<double>(std::max(1ULL, after.all - before.all)));
      // As a later run would find the tree, whichever tool made it and however fast: sshfs keeps
      // what it learned for 20 s, and the kernel for 1 s.
      sleep(cache_lifetime);
      times[which].again.push_back(build(which, root));
    }
  }

  print_header("fresh tree and a re-run over the network", shape, rounds);
  std::printf(
      "  (speed-up: -j 1's time over this; vs loop: the loop's re-run time over this; us/folder: "
      "processor time per folder of the tool,\n   the client and the server; busy: cores of the "
      "machine's %.0f busy, every process counted; threads: the most seen)\n",
      cores);
  std::printf("  %-16s %9s %9s %9s %5s %9s %9s %9s %7s\n", "", "fresh", "speed-up", "us/folder",
              "busy", "re-run", "vs loop", "us/folder", "threads");
  const timing one_fresh = median(times[1].fresh), loop_again = median(times[0].again);
  const auto per_folder = [&](timing time) {
    return time.processor / static_cast<double>(total) * 1e6;
  };
  for (std::size_t which = 0; which < tools.size(); ++which) {
    const timing fresh = median(times[which].fresh), again = median(times[which].again);
    std::sort(times[which].busy.begin(), times[which].busy.end());
    const std::string name = which == 0 ? tools[0] : "wenjian -j " + std::string(tools[which]);
    std::printf("  %-16s %7.3f s %8.2fx %9.0f %5.2f %7.3f s %8.2fx %9.0f %7u\n", name.c_str(),
                fresh.wall, one_fresh.wall / fresh.wall, per_folder(fresh),
                times[which].busy[times[which].busy.size() / 2], again.wall,
                loop_again.wall / again.wall, per_folder(again),
                which == 0 ? 1 : times[which].threads);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool network = argc > 1 && std::strcmp(argv[1], "--network") == 0;
  if (argc - network < 3) {
    std::fprintf(stderr, "usage: tree_bench [--network] WENJIAN FOLDER [ROUNDS [PID...]]\n");
    return 2;
  }
  const std::string wenjian = argv[1 + network];
  const std::string folder = argv[2 + network];
  const int rounds = argc > 3 + network ? std::max(1, std::atoi(argv[3 + network])) : 3;
  std::vector<pid_t> link;
  for (int at = 4 + network; at < argc; ++at) link.push_back(std::atoi(argv[at]));
  mkdir(folder.c_str(), 0777);
  std::printf("file system: %s at %s\n", file_system_of(folder).c_str(), folder.c_str());
  std::fflush(stdout);
  try {
    if (network) {
      bench_network(wenjian, folder, {4, 10}, rounds, link);
    } else {
      bench_fresh_and_again(wenjian, folder, {5, 10}, rounds);
      bench_dry_run(wenjian, folder, {6, 10}, rounds);
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tree_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}

// The jami command on a large file in the page cache, against its peers run the same way. Each
// command is a whole child process; wait4 gives its page faults and peak resident memory.
//
// encrypt: `jami encrypt` against cp, the limit of reading and writing a file, and openssl's
// AES-128-CTR with a fixed key and IV. jami syncs its output before it reports success and
// openssl does not, so on a disk the fair peer is openssl followed by sync; in memory (tmpfs)
// syncing costs nothing.
//
// hex: `jami encode` against coreutils' `basenc --base16`, which writes the plain hex form of
// the same file (in lines of 76 digits), and `jami decode` against `basenc -d --base16` of that
// form. Standard input and output are files in the folder, as in `jami encode <in >out`.
//
//   jami_command_bench JAMI encrypt|hex [MEBIBYTES=256] [ROUNDS=5] [FOLDER=the temporary folder]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct peer {
  std::string name;
  std::vector<std::string> command;
  bool without_huge_pages = false;
  std::string standard_input = {}, standard_output = {};  // files, when not inherited
};

struct measure {
  double seconds = 0;
  double cpu_seconds = 0;  // user and system: steadier than wall time on a busy machine
  long faults = 0;
  long peak_kib = 0;
};

measure run(const peer& p) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    if (p.without_huge_pages) ::setenv("GONGJV_NO_HUGE_PAGES", "1", 1);
    if (!p.standard_input.empty()) ::dup2(::open(p.standard_input.c_str(), O_RDONLY), 0);
    if (!p.standard_output.empty()) {
      ::dup2(::open(p.standard_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    }
    std::vector<char*> argv;
    for (const auto& word : p.command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", p.name.c_str());
    std::exit(1);
  }
  auto seconds_of = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {elapsed.count(), seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime),
          usage.ru_minflt + usage.ru_majflt, usage.ru_maxrss};
}

template <typename Field>
auto median(std::vector<measure> runs, Field field) {
  std::sort(runs.begin(), runs.end(),
            [&](const measure& a, const measure& b) { return a.*field < b.*field; });
  return runs[runs.size() / 2].*field;
}

void write_input(const fs::path& path, std::size_t bytes) {
  std::vector<char> block(1 << 20);
  unsigned state = 7;
  std::ofstream out(path, std::ios::binary);
  for (std::size_t written = 0; written < bytes; written += block.size()) {
    for (char& byte : block) {
      state = state * 1103515245 + 12345;
      byte = static_cast<char>(state >> 23);
    }
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - written)));
  }
}

// Interleaved rounds, so that a slow moment of the machine falls on every command alike. The
// first run of each is not counted: it brings its input into the page cache and makes the
// inputs of the later commands.
std::vector<std::vector<measure>> run_rounds(const std::vector<peer>& peers, int rounds,
                                             const fs::path& removed_first = {}) {
  std::vector<std::vector<measure>> runs(peers.size());
  for (const auto& p : peers) run(p);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < peers.size(); ++i) {
      if (!removed_first.empty()) fs::remove(removed_first);
      runs[i].push_back(run(peers[i]));
    }
  }
  return runs;
}

long peak_of(const std::vector<measure>& runs) {
  long peak = 0;
  for (const auto& m : runs) peak = std::max(peak, m.peak_kib);
  return peak;
}

void encrypt_table(const std::string& jami, const fs::path& folder, int rounds) {
  const std::string input = (folder / "input").string();
  const std::string output = (folder / "output").string();
  const std::string key = "000102030405060708090a0b0c0d0e0f";
  const std::string iv = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
  std::vector<peer> peers = {
      {"cp", {"cp", input, output}},
      {"cp + sync", {"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", input, output}},
      {"openssl aes-128-ctr",
       {"openssl", "enc", "-aes-128-ctr", "-K", key, "-iv", iv, "-in", input, "-out", output}},
      {"openssl + sync",
       {"sh", "-c", "openssl enc -aes-128-ctr -K $0 -iv $1 -in \"$2\" -out \"$3\" && sync \"$3\"",
        key, iv, input, output}},
      {"jami encrypt", {jami, "encrypt", input, output}},
      {"jami, no huge pages", {jami, "encrypt", input, output}, true},
  };
  const auto runs = run_rounds(peers, rounds, output);

  const double cp_seconds = median(runs[0], &measure::seconds);
  const double openssl_seconds = median(runs[2], &measure::seconds);
  std::printf("%-22s %9s %8s %10s %9s %12s %14s\n", "command", "wall ms", "x cp", "x openssl",
              "cpu ms", "page faults", "peak RSS MiB");
  for (std::size_t i = 0; i < peers.size(); ++i) {
    double seconds = median(runs[i], &measure::seconds);
    std::printf("%-22s %9.1f %8.2f %10.2f %9.1f %12ld %14.1f\n", peers[i].name.c_str(),
                seconds * 1e3, seconds / cp_seconds, seconds / openssl_seconds,
                median(runs[i], &measure::cpu_seconds) * 1e3, median(runs[i], &measure::faults),
                peak_of(runs[i]) / 1024.0);
  }
}

void hex_table(const std::string& jami, const fs::path& folder, int rounds) {
  const auto in = [&](const char* name) { return (folder / name).string(); };
  // Each jami command follows the basenc command it is measured against.
  std::vector<peer> peers = {
      {"basenc --base16", {"basenc", "--base16"}, false, in("input"), in("basenc-hex")},
      {"jami encode", {jami, "encode"}, false, in("input"), in("jami-hex")},
      {"basenc -d --base16", {"basenc", "-d", "--base16"}, false, in("basenc-hex"), in("plain")},
      {"jami decode", {jami, "decode"}, false, in("jami-hex"), in("plain")},
  };
  const auto runs = run_rounds(peers, rounds);

  std::printf("%-22s %9s %10s %9s %12s %14s\n", "command", "wall ms", "x basenc", "cpu ms",
              "page faults", "peak RSS MiB");
  for (std::size_t i = 0; i < peers.size(); ++i) {
    const double seconds = median(runs[i], &measure::seconds);
    const double basenc_seconds = median(runs[i - i % 2], &measure::seconds);
    std::printf("%-22s %9.1f %10.2f %9.1f %12ld %14.1f\n", peers[i].name.c_str(), seconds * 1e3,
                seconds / basenc_seconds, median(runs[i], &measure::cpu_seconds) * 1e3,
                median(runs[i], &measure::faults), peak_of(runs[i]) / 1024.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[2] : "";
  if (mode != "encrypt" && mode != "hex") {
    std::fprintf(stderr, "usage: %s JAMI encrypt|hex [MEBIBYTES] [ROUNDS] [FOLDER]\n", argv[0]);
    return 2;
  }
  const std::string jami = fs::absolute(argv[1]).string();
  const std::size_t mebibytes = argc > 3 ? std::stoul(argv[3]) : 256;
  const int rounds = argc > 4 ? std::stoi(argv[4]) : 5;

  const fs::path parent = argc > 5 ? fs::path(argv[5]) : fs::temp_directory_path();
  const fs::path folder = parent / ("jami-bench-" + std::to_string(::getpid()));
  fs::create_directory(folder);
  write_input(folder / "input", mebibytes << 20);
  std::printf("%zu MiB file in the page cache of %s, median of %d runs\n\n", mebibytes,
              parent.string().c_str(), rounds);
  if (mode == "encrypt") {
    encrypt_table(jami, folder, rounds);
  } else {
    hex_table(jami, folder, rounds);
  }
  fs::remove_all(folder);
  return 0;
}

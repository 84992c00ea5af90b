// The real jami and wenjian, run in a scratch folder under faults from outside: failing system
// calls, signals, a full file system.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace gongjv::testing {

inline const std::string jami_program = GONGJV_BINARY_DIR "/tools/jami";
inline const std::string wenjian_program = GONGJV_BINARY_DIR "/app/wenjian";
inline const std::string menu_program = GONGJV_BINARY_DIR "/examples/menu";

struct finished {
  int status = -1;  // the exit status, or 128 + the signal that ended the program
  std::string standard_output;
  std::string standard_error;
};

// A program's standard input comes from a file, and what it prints goes to files of a second
// folder, so that the scratch folder holds only what the program made.
class programs_in_a_folder : public ::testing::Test {
 protected:
  explicit programs_in_a_folder(
      const std::filesystem::path& under = std::filesystem::temp_directory_path())
      : work(under) {}

  // Starts program in the scratch folder. faults, when given, is the GONGJV_FAULTS it runs
  // under with the fault-injection library preloaded (see preload/fault_injection.cpp).
  pid_t start(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& faults = {}, const std::string& input = {}) {
    temp_folder::write_file(records.at("in"), input);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
    if (!faults.empty()) {
      environment.push_back("LD_PRELOAD=" GONGJV_FAULT_INJECTION);
      environment.push_back("GONGJV_FAULTS=" + faults);
      // Under the sanitizers, their runtime then comes second; it works the same.
      environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, records.at("in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, records.at("out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, records.at("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, work.at().c_str());
    // Ignored dispositions are inherited: the program starts with the ignored ones ignored
    // and the others at their default, whatever this test program was started with (a shell
    // starts background jobs with SIGINT ignored).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, signal);
    std::vector<struct sigaction> before(ignored_signals.size());
    for (std::size_t index = 0; index < ignored_signals.size(); ++index) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(ignored_signals[index], &ignore, &before[index]);
      sigdelset(&defaults, ignored_signals[index]);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes,
                                    pointers(words).data(), pointers(environment).data());
    for (std::size_t index = 0; index < ignored_signals.size(); ++index) {
      ::sigaction(ignored_signals[index], &before[index], nullptr);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    return pid;
  }

  finished finish(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            temp_folder::read_file(records.at("out")), temp_folder::read_file(records.at("err"))};
  }

  finished run(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& faults = {}, const std::string& input = {}) {
    return finish(start(program, arguments, faults, input));
  }

  std::string path(const std::string& name) const { return work.at(name); }
  void write(const std::string& name, const std::string& bytes) const {
    temp_folder::write_file(path(name), bytes);
  }
  std::string read(const std::string& name) const { return temp_folder::read_file(path(name)); }
  std::set<std::string> names() const { return work.contents(); }

  temp_folder work, records;
  std::vector<int> ignored_signals;  // that the programs start with ignored, as under nohup

 private:
  static std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> list;
    for (auto& word : words) list.push_back(word.data());
    list.push_back(nullptr);
    return list;
  }
};

}  // namespace gongjv::testing

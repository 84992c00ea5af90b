// wenjian run from its arguments, as scripts and launchers run it, in a scratch folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialogue/answer_cases.h"
#include "fault_injection/programs.h"

namespace gongjv::testing {

// The words of text, split at white space as the dialogue reads its answers.
inline std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> list;
  for (std::string word; in >> word;) list.push_back(word);
  return list;
}

// The program's full path, found as a shell would; empty when it is not on PATH.
inline std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const auto candidate = std::filesystem::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Sets NAME=VALUE for the programs this test starts.
inline void set_environment(const std::vector<std::string>& variables) {
  for (const auto& variable : variables) {
    const auto equals = variable.find('=');
    ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
  }
}

// Every folder of the tree below location ("t/"), as contents() names them.
inline tree whole_tree(const std::string& location, int layers, int per_folder) {
  tree folders = {location};
  std::vector<std::string> layer = {location};
  for (int depth = 0; depth < layers; ++depth) {
    std::vector<std::string> next;
    for (const auto& parent : layer) {
      for (int index = 1; index <= per_folder; ++index) {
        next.push_back(parent + "w" + std::to_string(index) + "/");
      }
    }
    folders.insert(next.begin(), next.end());
    layer = std::move(next);
  }
  return folders;
}

class command_line_test : public programs_in_a_folder {
 protected:
  using programs_in_a_folder::programs_in_a_folder;
  void SetUp() override {
    // A test run from inside a launcher must not see its ranks.
    for (const char* variable :
         {"OMPI_COMM_WORLD_RANK", "OMPI_COMM_WORLD_SIZE", "PMI_RANK", "PMI_SIZE", "PMIX_RANK",
          "SLURM_PROCID", "SLURM_NTASKS", "JOB_COMPLETION_INDEX", "WENJIAN_PARTS"}) {
      ::unsetenv(variable);
    }
  }
  finished wenjian(const std::vector<std::string>& arguments) {
    return run(wenjian_program, arguments);
  }
};

}  // namespace gongjv::testing

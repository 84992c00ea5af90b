// The command-line form, for scripts: wenjian [options] LAYERS FOLDERS LOCATION.
#pragma once

#include <gongjv>
#include <optional>
#include <string>
#include <string_view>

// What the arguments ask for.
struct command_line {
  enum class action { build, show_help, show_version };
  action what = action::build;
  int layers = 0;
  int per_folder = 0;
  std::string location;
  bool dry_run = false;
  bool check = false;  // compare what is at the location with the tree, making nothing
  bool stats = false;
  unsigned jobs = 1;
  // This run's share of the tree: the index-th (from 0) of count. part_given tells --part
  // from the whole tree, so that the run's report can name its share.
  unsigned long long part_index = 0;
  unsigned long long part_count = 1;
  bool part_given = false;
  // The launcher's variables the share was read from (--part launcher); empty otherwise.
  std::string part_rank_variable, part_size_variable;
  // The results of --stats, --dry-run or --check as one JSON object on standard output.
  bool json = false;
  // The files of the tree: --files, --size (4 KiB unless given), --seed, --in-every-folder.
  gongjv::tree_files files{0, false, 4096, 4096};
  // Where the manifest of the tree's files goes ("-": standard output), when asked for.
  std::optional<std::string> manifest;
};

// The largest number of threads -j takes: the most the tree builder takes (at most
// gongjv::most_tree_threads of them run).
inline constexpr unsigned most_jobs = gongjv::tree_options::most_jobs;

// The arguments after the program's name, or the usage error they hold (one line, without the
// program's name). --part launcher reads the launcher's variables from the environment.
struct parsed_arguments {
  std::optional<command_line> command;
  std::string usage_error;
};
parsed_arguments parse_arguments(int count, const char* const* arguments);

// The first line of the help, which a usage error repeats.
std::string usage_line();
// --help's text, usage_line first. Put together when asked for, not before main, where running
// out of memory could not be told.
std::string help_text();

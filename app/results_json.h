// What --json writes: the results of a build with --stats, a dry run or a check as one JSON
// object, with the same members in every mode (program, version, mode, shape, part, seconds,
// status, faults) and the mode's own counts. The keys are the README's and the manual's, in
// English whatever the language of the messages, and never change meaning; new ones may come.
#pragma once

#include <gongjv>
#include <string>
#include <vector>

#include "arguments.h"

// How the run went: its exit status, and one word for it.
struct run_status {
  int code = 0;
  const char* word = "";
};

// A fault that ended a run or failed it: the folder a build stopped at, a tree refused for its
// room, a check refused, the manifest that could not be written.
struct run_fault {
  std::string path;
  std::string step;   // make, open, list, link (tree_step), room, check, manifest
  std::string error;  // the system's reason, or the library's
};

std::string build_json(const command_line& command, const gongjv::tree_result& result,
                       double seconds, run_status status, const std::vector<run_fault>& faults);
std::string dry_run_json(const command_line& command, const gongjv::tree_census& census,
                         double seconds, run_status status);
std::string check_json(const command_line& command, const gongjv::tree_check& check, double seconds,
                       run_status status, const std::vector<run_fault>& faults);

// The word of a walk's step, as run_fault::step holds it.
const char* step_word(gongjv::tree_step step);

/*
 * Runs the command-line form of the program, from its arguments to its exit status. Once the
 * arguments are parsed and the manifest's file has been tried, one shape and one share describe
 * the work, and a check, a dry run or a build takes it on. Each of these calls the gongjv library,
 * sends results through say and faults through complain, and returns the status. Results that
 * could not be written turn success into failure. With --json, a check and a build also gather
 * their faults in a list that goes into the object.
 */
#include "command_line.h"

#include <chrono>
#include <cstdio>
#include <gongjv>
#include <iostream>
#include <string>

#include "arguments.h"
#include "check_report.h"
#include "output.h"
#include "progress.h"
#include "results_json.h"
#include "shown.h"
#include "translation.h"
#include "tree.h"

using gongjv::detail::fill;
using gongjv::detail::tr_text;
using gongjv::detail::tr_text_plural;

namespace {

constexpr int success = 0;
constexpr int failure = 1;
constexpr int wrong_usage = 2;

std::string manifest_refusal(const std::string& path, const std::error_code& error) {
  return fill(tr_text("cannot write the manifest '%s': %s"),
              {shown(path), gongjv::detail::tr_text_reason(error.message())});
}

// Writes the manifest when asked for; false, having said why (and put it among faults), when
// it could not be written.
bool write_manifest(const command_line& command, const gongjv::tree_shape& shape,
                    const gongjv::tree_options& options, std::vector<run_fault>& faults) {
  // No manifest asked for counts as success, so the callers can join the answer to their other
  // conditions as it is.
  if (!command.manifest) return true;
  const auto error = gongjv::write_tree_manifest(shape, *command.manifest, options);
  if (error) {
    complain(manifest_refusal(*command.manifest, error));
    // The list gets the error's own message, while the complaint above has it passed through
    // tr_text_reason.
    faults.push_back({*command.manifest, "manifest", error.message()});
  }
  return !error;
}

// Measured with the steady clock, so a change of the system's time during the run does not falsify
// it.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int status_of(bool succeeded) {
  return succeeded ? success : failure;
}

int usage_error(const std::string& message) {
  complain(message);
  std::cerr << usage_line() + tr_text("Try 'wenjian --help' for more information.") + '\n'
            << std::flush;
  return wrong_usage;
}

// "part 2/4: " in front of what a run of one part reports, so that the reports of many
// processes, mixed on one terminal, tell whose they are.
std::string part_prefix(const command_line& command) {
  if (!command.part_given) return {};
  // part_index counts from 0 and the text from 1, so index 1 of 4 is shown as "part 2/4: ", the
  // way --part takes it.
  return fill(tr_text("part %1$s/%2$s: "),
              {std::to_string(command.part_index + 1), std::to_string(command.part_count)});
}

// What the build would stop at, on standard error: the folders named, and how many more there
// are. True when there is nothing.
bool found_nothing_in_the_way(const gongjv::tree_census& census, const std::string& prefix) {
  for (const auto& fault : census.faults) complain(prefix + tree_fault_message(fault));
  const auto named = census.faults.size();
  const auto all = census.in_the_way + census.unexamined;
  // The faults named may be fewer than those counted: with 5 in the way, 2 not looked into and 3
  // named, the line says "and 4 more". Asking first whether all is larger keeps the unsigned
  // difference from wrapping.
  if (all > named) {
    complain(prefix + fill(tr_text("and %s more in the way or not looked into"),
                           {std::to_string(all - named)}));
  }
  if (census.unexamined > 0) {
    complain(prefix +
             fill(tr_text_plural("could not look inside %s folder; the folders below it count as "
                                 "to be made",
                                 "could not look inside %s folders; the folders below them count "
                                 "as to be made",
                                 census.unexamined),
                  {std::to_string(census.unexamined)}));
  }
  // A folder that could not be looked into is enough for false, even when nothing is known to be
  // in the way.
  return all == 0;
}

// "4096000 bytes (3.9 MiB)".
std::string bytes_shown(folder_count bytes) {
  // An empty count has no amount to put in brackets, so the text that shown gives for it stands
  // alone.
  if (!bytes) return fill(tr_text("%s bytes"), {shown(bytes)});
  return fill(tr_text("%1$s bytes (%2$s)"), {shown(bytes), amount_of_bytes(*bytes)});
}

// The dry run's lines of the files: in the tree, there, to be made.
std::string files_lines(const gongjv::tree_census& census, const std::string& prefix) {
  // A total that is empty stays empty after the subtraction; reading it as 0 would tell of nothing
  // to make.
  const folder_count to_make =
      census.files ? folder_count(*census.files - census.files_existing) : std::nullopt;
  const folder_count to_write =
      census.bytes ? folder_count(*census.bytes - census.bytes_existing) : std::nullopt;
  const std::string there =
      census.files_short > 0
          ? fill(tr_text("files already there: %1$s, and %2$s cut short, to be completed\n"),
                 {std::to_string(census.files_existing), std::to_string(census.files_short)})
          : fill(tr_text("files already there: %s\n"), {std::to_string(census.files_existing)});
  return prefix +
         fill(tr_text("files in the tree: %1$s, %2$s\n"),
              {shown(census.files), bytes_shown(census.bytes)}) +
         prefix + there + prefix +
         fill(tr_text("files to be made: %1$s, %2$s to write\n"),
              {shown(to_make), bytes_shown(to_write)});
}

// The room line: the free inodes, with files the free bytes too, and whether they are enough.
std::string room_line(const gongjv::tree_census& census, bool with_files) {
  // The free bytes matter when the tree has files. For folders alone they are left out, even if
  // the file system reports them.
  const bool bytes = with_files && census.byte_room.has_value();
  // Past this line at least one of the two figures is there, so a branch below that finds one
  // missing can print the other.
  if (!census.room && !bytes) return tr_text("not reported by the file system");
  const std::string inodes = census.room ? std::to_string(*census.room) : std::string();
  const std::string free_bytes = bytes ? bytes_shown(census.byte_room) : std::string();
  if (census.fits) {
    if (!census.room) return fill(tr_text("%s free, enough"), {free_bytes});
    if (!bytes) return fill(tr_text("%s free inodes, enough"), {inodes});
    return fill(tr_text("%1$s free inodes and %2$s free, enough"), {inodes, free_bytes});
  }
  if (!with_files) return fill(tr_text("%s free inodes, too few"), {inodes});
  if (!census.room) return fill(tr_text("%s free, not enough"), {free_bytes});
  if (!bytes) return fill(tr_text("%s free inodes, not enough"), {inodes});
  return fill(tr_text("%1$s free inodes and %2$s free, not enough"), {inodes, free_bytes});
}

int dry_run(const command_line& command, const gongjv::tree_shape& shape,
            const gongjv::tree_share& share) {
  const auto start = std::chrono::steady_clock::now();
  const auto census = gongjv::survey_tree(shape, share);
  const std::string prefix = part_prefix(command);
  if (command.json) {
    // Called ahead of the test of fits, so that what stands in the way is told on standard error
    // even when the tree does not fit.
    const bool ready = found_nothing_in_the_way(census, prefix) && census.fits;
    const run_status status{status_of(ready), ready ? "ready" : "blocked"};
    return say(dry_run_json(command, census, seconds_since(start), status)) ? status.code : failure;
  }
  // An empty count differs from 0, so a tree whose files could not be counted still gets the lines
  // about files.
  const bool with_files = census.files != folder_count(0);
  const std::string room = room_line(census, with_files);
  const std::string folders = command.part_given ? tr_text("folders in this part: %s\n")
                                                 : tr_text("folders in the tree: %s\n");
  const bool said = say(prefix + fill(folders, {shown(counted_folders(census))}) + prefix +
                        fill(tr_text("already there: %s\n"), {std::to_string(census.existing)}) +
                        prefix + fill(tr_text("to be made: %s\n"), {shown(census.missing)}) +
                        (with_files ? files_lines(census, prefix) : std::string()) + prefix +
                        fill(tr_text("room: %s\n"), {room}));
  return said && census.fits && found_nothing_in_the_way(census, prefix) ? success : failure;
}

int check(const command_line& command, const gongjv::tree_shape& shape,
          const gongjv::tree_share& share) {
  const gongjv::tree_options options{command.jobs, share, {}};
  const auto start = std::chrono::steady_clock::now();
  const auto result = gongjv::check_tree(shape, options);
  const double seconds = seconds_since(start);
  // Told before the result is looked at, so the message comes out for a refused check as well.
  if (result.fewer_threads) complain(fewer_threads_message(*result.fewer_threads));
  std::vector<run_fault> faults;
  if (result.refused) {
    complain(result.reason);
    if (!command.json) return failure;
    faults.push_back({command.location, "check", result.reason});
    // What say returns is not needed here, as the status is failure either way. The object is
    // still written, so that a reader of the JSON gets the reason.
    say(check_json(command, result, seconds, {failure, "failed"}, faults));
    return failure;
  }
  // With --json the report is left out, as standard output is kept for the object, and said is
  // true until the object itself is written at the end.
  const bool said = command.json || say(check_report(result, part_prefix(command)));
  // A statement of its own, so the manifest is written even when the tree differs. It must come
  // before check_json, which takes the fault it may add to the list.
  const bool manifest_written = write_manifest(command, shape, options, faults);
  const int code = status_of(said && manifest_written && result.exact());
  if (!command.json) return code;
  // A manifest that failed outranks the verdict: the word is then "failed" even if the tree is
  // exact.
  const char* word = !manifest_written ? "failed" : result.exact() ? "exact" : "differs";
  return say(check_json(command, result, seconds, {code, word}, faults)) ? code : failure;
}

// "made 1110 folders, 0 already there, in 0.012 s, 92500 folders/s"; with files "made 1110
// folders and 10000 files (39.1 MiB), 0 and 0 already there, in 0.312 s, 32051 files/s,
// 125.2 MiB/s".
std::string stats_line(const gongjv::tree_tally& tally, std::chrono::duration<double> time,
                       bool with_files) {
  const double seconds = time.count();
  const auto per_second = [&](unsigned long long count) {
    // When no time was measured the rate is given as 0, which avoids a division by zero.
    return seconds > 0 ? static_cast<double>(count) / seconds : 0.0;
  };
  const auto figure = [](const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  const std::string time_taken = figure("%.3f", seconds);
  if (!with_files) {
    // The rate takes in the folders already there as well as those made: 1000 made and 110 found
    // in 0.012 s give 92500 folders/s.
    return fill(tr_text("made %1$s folders, %2$s already there, in %3$s s, %4$s folders/s\n"),
                {std::to_string(tally.made), std::to_string(tally.existing), time_taken,
                 figure("%.0f", per_second(tally.made + tally.existing))});
  }
  // The rate of files likewise includes those already there, but the rate of bytes counts
  // bytes_made alone.
  return fill(tr_text("made %1$s folders and %2$s files (%3$s), %4$s and %5$s already there, in "
                      "%6$s s, %7$s files/s, %8$s/s\n"),
              {std::to_string(tally.made), std::to_string(tally.files_made),
               amount_of_bytes(tally.bytes_made), std::to_string(tally.existing),
               std::to_string(tally.files_existing), time_taken,
               figure("%.0f", per_second(tally.files_made + tally.files_existing)),
               amount_of_bytes(static_cast<unsigned long long>(per_second(tally.bytes_made)))});
}

int build(const command_line& command, const gongjv::tree_shape& shape,
          const gongjv::tree_share& share) {
  // Asked before anything is made, so a tree that does not fit is refused without leaving a part
  // of it behind.
  const auto room = gongjv::check_tree_room(shape, share);
  const bool with_files = room.files != folder_count(0);
  if (!room.fits) {
    // Refused for its bytes when its inodes would fit.
    const bool for_bytes = room.byte_room &&
                           (!room.needed || !room.inode_room || *room.needed <= *room.inode_room) &&
                           (!room.bytes || *room.bytes > *room.byte_room);
    // An empty needed or inode_room is not held to be the obstacle, while an empty bytes is taken
    // to exceed the free bytes. With 1110 inodes needed of 5000 free and 40960000 bytes of 1000000
    // free, the refusal is for bytes.
    if (for_bytes) {
      complain(byte_refusal(room.bytes, *room.byte_room));
    } else {
      complain(room_refusal(room.needed, room.room, with_files));
    }
    if (command.json) {
      const run_fault fault{command.location, "room",
                            for_bytes ? "too few free bytes" : "too few free inodes"};
      // An empty result and 0 seconds stand for a build that never began.
      say(build_json(command, {}, 0, {failure, "failed"}, {fault}));
    }
    return failure;
  }
  // The callback below keeps a reference to progress, so progress is declared before options and
  // outlives it.
  progress_line progress(room.needed, command.stats, with_files, command.json);
  gongjv::tree_options options{
      command.jobs, share, [&](const gongjv::tree_tally& tally) {
        // Entries already there count like those made, so the sum also moves on when an earlier
        // run has made part of the tree.
        progress.update(tally.made + tally.existing + tally.files_made + tally.files_existing,
                        tally.bytes_made);
      }};
  const auto start = std::chrono::steady_clock::now();
  const auto result = gongjv::build_tree(shape, options);
  // Taken before the manifest is written, so the time and the rates are those of the build alone.
  const auto time = std::chrono::steady_clock::now() - start;
  std::vector<run_fault> faults;
  if (!result.complete) {
    // Goes into the list ahead of anything write_manifest adds, so the build's own fault comes
    // first in the JSON.
    faults.push_back({result.failed_path, step_word(result.failed_step), result.reason});
  }
  // Called whether or not the build was complete; either failure alone makes the status a failure.
  const bool manifest_written = write_manifest(command, shape, options, faults);
  progress.erase();
  if (result.fewer_threads) complain(fewer_threads_message(*result.fewer_threads));
  if (!result.complete) {
    complain(tree_fault_message({result.failed_step, result.failed_path, result.reason}));
  }
  if (command.json) {
    const int code = status_of(result.complete && manifest_written);
    const run_status status{code, code == success ? "complete" : "failed"};
    return say(build_json(command, result, std::chrono::duration<double>(time).count(), status,
                          faults))
               ? code
               : failure;
  }
  // Without --stats a build writes no result, and said is then true, so the status rests on the
  // build and the manifest.
  const bool said =
      !command.stats || say(part_prefix(command) + stats_line(result.tally, time, with_files));
  return result.complete && said && manifest_written ? success : failure;
}

}  // namespace

int run_command_line(int count, const char* const* arguments) {
  const auto parsed = parse_arguments(count, arguments);
  if (!parsed.command) return usage_error(parsed.usage_error);
  const auto& command = *parsed.command;
  // Results for programs, and the messages beside them, in the one language of every reader.
  if (command.json) gongjv::set_message_language("en");
  // A check and a dry run are flags beside the action build, not actions of their own, so both
  // leave this switch by the break and are told apart at the end.
  switch (command.what) {
    case command_line::action::show_help:
      return say(help_text()) ? success : failure;
    case command_line::action::show_version:
      return say("wenjian " WENJIAN_VERSION "\n") ? success : failure;
    case command_line::action::build:
      break;
  }
  if (command.manifest) {
    // Tried before any work starts, for a check or a dry run as well, so that a long run does not
    // end with nowhere to put its manifest. It gives the status of wrong usage, as the help says.
    if (const auto error = gongjv::manifest_writable(*command.manifest)) {
      complain(manifest_refusal(*command.manifest, error));
      return wrong_usage;
    }
  }
  n1 = command.per_folder;
  const gongjv::tree_shape shape{command.layers, command.per_folder, command.location,
                                 command.files};
  const gongjv::tree_share share{command.part_index, command.part_count};
  // The parser refuses --check together with --dry-run, so the order of these two tests decides
  // nothing.
  if (command.check) return check(command, shape, share);
  return command.dry_run ? dry_run(command, shape, share) : build(command, shape, share);
}

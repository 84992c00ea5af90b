/*
 * Turns what a build, a dry run or a check found into the text of one JSON object, ended by a
 * newline. Each of the three public functions takes a fresh object from opening, adds its own
 * groups of counts and hands it to closing, which adds the seconds, status and faults and renders
 * the whole. The helpers between them each build one nested object or list and keep no state
 * between calls.
 */
#include "results_json.h"

#include <algorithm>

#include "json.h"
#include "tree.h"

namespace {

json_object shape_json(const command_line& command) {
  json_object shape;
  shape.add_count("layers", static_cast<unsigned long long>(command.layers))
      .add_count("folders_per_folder", static_cast<unsigned long long>(command.per_folder))
      .add_path("location", command.location)
      .add_count("files_per_folder", command.files.count);
  // The size and seed members exist only for a tree with files, so a reader must not expect them
  // when files_per_folder is 0.
  if (command.files.count > 0) {
    shape.add_flag("in_every_folder", command.files.in_every_folder)
        .add_count("size_min", command.files.smallest)
        .add_count("size_max", command.files.largest)
        // As text: many readers (jq 1.6, JavaScript) round a number past 2^53, and --seed is to
        // take it back exactly.
        .add_text("seed", std::to_string(command.files.seed));
  }
  return shape;
}

// The command holds the part's index from 0 and the object shows it from 1: index 0 of 4 parts
// gives k 1 and m 4. Both are written even when no part was given; the given member tells the
// cases apart.
json_object part_json(const command_line& command) {
  json_object part;
  part.add_count("k", command.part_index + 1).add_count("m", command.part_count);
  if (!command.part_given) {
    part.add_text("given", "none");
  } else if (command.part_rank_variable.empty()) {
    part.add_text("given", "option");
  } else {
    part.add_text("given", "launcher")
        .add_text("rank_variable", command.part_rank_variable)
        .add_text("size_variable", command.part_size_variable);
  }
  return part;
}

// The members every mode begins with.
json_object opening(const command_line& command, const char* mode) {
  json_object json;
  json.add_text("program", "wenjian")
      .add_text("version", WENJIAN_VERSION)
      .add_text("mode", mode)
      .add_object("shape", shape_json(command))
      .add_object("part", part_json(command));
  return json;
}

// The members every mode ends with.
std::string closing(json_object& json, double seconds, run_status status,
                    const std::vector<json_object>& faults) {
  json_object said;
  said.add_count("code", static_cast<unsigned long long>(status.code))
      .add_text("word", status.word);
  // These members are added to the caller's own object, so closing is to be called once for it,
  // after the mode's members are in.
  return json.add_number("seconds", seconds, 6)
             .add_object("status", said)
             .add_list("faults", faults)
             .text() +
         "\n";
}

std::vector<json_object> faults_json(const std::vector<run_fault>& faults) {
  std::vector<json_object> list;
  for (const auto& fault : faults) {
    list.emplace_back()
        .add_path("path", fault.path)
        .add_text("step", fault.step)
        .add_text("error", fault.error);
  }
  return list;
}

// Dividing by zero seconds would give infinity or NaN, which JSON has no number for, so the rate
// is then 0. With 300 items in 2 seconds it is 150.
double per_second(unsigned long long count, double seconds) {
  return seconds > 0 ? static_cast<double>(count) / seconds : 0.0;
}

json_object threads_json(const gongjv::tree_threads_short& fewer) {
  json_object threads;
  threads.add_count("ran", fewer.ran)
      .add_count("wanted", fewer.wanted)
      .add_text("reason", fewer.reason);
  return threads;
}

// Indexed by the number of a tree_difference_kind, and in step with tree_check::counts, so the
// order has to follow the enumerators. A kind added without its word here would leave a null
// pointer at the end of the array.
constexpr const char* kind_words[gongjv::tree_difference_kinds] = {
    "missing_folder", "missing_file",  "extra",     "wrong_kind",
    "wrong_size",     "wrong_content", "unreadable"};

// "a symbolic link" as symbolic_link.
std::string kind_found_word(std::string found) {
  // The article goes first; otherwise its space would become an underscore too and the word would
  // begin with a_.
  if (found.starts_with("a ")) found.erase(0, 2);
  for (auto& character : found) {
    if (character == ' ') character = '_';
  }
  return found;
}

// Kind and path are in every entry, and the switch adds what explains that kind. The missing and
// extra kinds carry nothing further and take the default.
json_object difference_json(const gongjv::tree_difference& found) {
  using kind = gongjv::tree_difference_kind;
  json_object json;
  json.add_text("kind", kind_words[static_cast<std::size_t>(found.kind)])
      .add_path("path", found.path);
  switch (found.kind) {
    case kind::wrong_kind:
      json.add_text("found", kind_found_word(found.kind_found));
      break;
    case kind::wrong_size:
      json.add_count("size", found.size_found).add_count("size_due", found.size_due);
      break;
    case kind::wrong_content:
      json.add_count("first_differing_byte", found.first_offset);
      break;
    case kind::unreadable:
      json.add_text("error", found.reason);
      break;
    default:
      break;
  }
  return json;
}

}  // namespace

const char* step_word(gongjv::tree_step step) {
  switch (step) {
    case gongjv::tree_step::make:
      return "make";
    case gongjv::tree_step::open:
      return "open";
    case gongjv::tree_step::list:
      return "list";
    case gongjv::tree_step::link:
      return "link";
  }
  // Reached only by a value that is none of the cases above. The switch has no default, so a
  // compiler can warn when a new step lacks its word.
  return "make";
}

std::string build_json(const command_line& command, const gongjv::tree_result& result,
                       double seconds, run_status status, const std::vector<run_fault>& faults) {
  const auto& tally = result.tally;
  auto json = opening(command, "build");
  json_object folders, files, bytes, rate;
  folders.add_count("made", tally.made).add_count("already_there", tally.existing);
  files.add_count("made", tally.files_made).add_count("already_there", tally.files_existing);
  bytes.add_count("written", tally.bytes_made);
  // Folders and files found already there count in their rates, while bytes are those written: 300
  // folders made and 700 there in 2 seconds give 500 per second.
  rate.add_number("folders_per_second", per_second(tally.made + tally.existing, seconds), 1)
      .add_number("files_per_second", per_second(tally.files_made + tally.files_existing, seconds),
                  1)
      .add_number("bytes_per_second", per_second(tally.bytes_made, seconds), 1);
  json.add_object("folders", folders)
      .add_object("files", files)
      .add_object("bytes", bytes)
      .add_object("rate", rate);
  if (result.fewer_threads) json.add_object("fewer_threads", threads_json(*result.fewer_threads));
  return closing(json, seconds, status, faults_json(faults));
}

std::string dry_run_json(const command_line& command, const gongjv::tree_census& census,
                         double seconds, run_status status) {
  using count = std::optional<unsigned long long>;
  // An unknown whole stays unknown instead of turning into a number. The part must not exceed the
  // whole, since the subtraction is unsigned: 100 files with 40 there leave 60.
  const auto less = [](count whole, unsigned long long part) {
    return whole ? count(*whole - part) : std::nullopt;
  };
  auto json = opening(command, "dry_run");
  json_object folders, files, bytes, room;
  folders.add_count("total", counted_folders(census))
      .add_count("already_there", census.existing)
      .add_count("to_make", census.missing);
  files.add_count("total", census.files)
      .add_count("already_there", census.files_existing)
      .add_count("cut_short", census.files_short)
      .add_count("to_make", less(census.files, census.files_existing));
  bytes.add_count("total", census.bytes)
      .add_count("already_there", census.bytes_existing)
      .add_count("to_write", less(census.bytes, census.bytes_existing));
  room.add_count("free_inodes", census.room)
      .add_count("free_bytes", census.byte_room)
      .add_flag("enough", census.fits);
  // The faults left out are those counted but not listed: 7 in the way and 5 unexamined with 10
  // listed give 2. The max keeps the unsigned subtraction from wrapping when the list is longer
  // than the two counts together; the result is then 0.
  json.add_object("folders", folders)
      .add_object("files", files)
      .add_object("bytes", bytes)
      .add_object("room", room)
      .add_count("in_the_way", census.in_the_way)
      .add_count("unexamined", census.unexamined)
      .add_count("faults_left_out",
                 std::max<unsigned long long>(census.in_the_way + census.unexamined,
                                              census.faults.size()) -
                     census.faults.size());
  // The census keeps each step as an enumerator, so it passes through step_word here, whereas
  // faults_json copies a run_fault's ready text.
  std::vector<json_object> faults;
  for (const auto& fault : census.faults) {
    faults.emplace_back()
        .add_path("path", fault.path)
        .add_text("step", step_word(fault.step))
        .add_text("error", fault.reason);
  }
  return closing(json, seconds, status, faults);
}

std::string check_json(const command_line& command, const gongjv::tree_check& check, double seconds,
                       run_status status, const std::vector<run_fault>& faults) {
  auto json = opening(command, "check");
  json_object checked, differences, rate;
  checked.add_count("folders", check.folders)
      .add_count("files", check.files)
      .add_count("bytes", check.bytes);
  // The total is summed from the counts and not from the examples, whose number per kind is
  // limited.
  unsigned long long total = 0;
  for (const auto count : check.counts) total += count;
  differences.add_count("total", total);
  for (std::size_t at = 0; at < gongjv::tree_difference_kinds; ++at) {
    differences.add_count(kind_words[at], check.counts[at]);
  }
  std::vector<json_object> listed;
  for (const auto& found : check.examples) listed.push_back(difference_json(found));
  rate.add_number("files_per_second", per_second(check.files, seconds), 1)
      .add_number("bytes_per_second", per_second(check.bytes, seconds), 1);
  json.add_object("checked", checked)
      .add_object("differences", differences)
      .add_list("listed_differences", listed)
      .add_count("listed_per_kind_at_most", gongjv::tree_check::examples_kept)
      .add_object("rate", rate);
  if (check.fewer_threads) json.add_object("fewer_threads", threads_json(*check.fewer_threads));
  return closing(json, seconds, status, faults_json(faults));
}

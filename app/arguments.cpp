/*
 * Turns the program's arguments into one command_line, or into a one-line usage error. The parser
 * walks the words once, storing options as it meets them and collecting the operands. It then
 * tests which options go together, reads the operands, and last weighs the files against the
 * tree's shape, which needs the counts just read. The first failure ends the work: helpers return
 * false or an empty optional, and an option's message waits in error_ until parse returns it. A
 * request for help or the version ends the walk at once.
 */
#include "arguments.h"

#include <cctype>
#include <cstdlib>
#include <gongjv>
#include <string>
#include <vector>

#include "answers.h"
#include "shown.h"
#include "translation.h"

using gongjv::detail::fill;
using gongjv::detail::tr_text;

std::string usage_line() {
  return tr_text("Usage: wenjian [options] LAYERS FOLDERS LOCATION\n");
}

// Put together from pieces so that the list of options alone passes through fill, which sets the
// largest number of threads accepted and the largest number run where %1$s and %2$s stand.
std::string help_text() {
  return usage_line() +
         tr_text(
             "  or:  wenjian          (asks for the three on standard input)\n"
             "Makes the folders w1 ... wFOLDERS in every folder of a tree LAYERS deep below\n"
             "LOCATION. Without a trailing separator the first layer lies beside LOCATION\n"
             "(out gives outw1, outw2, ...). Folders that exist are kept; only the missing\n"
             "ones are made. Nothing is written but errors, unless asked for:\n"
             "\n") +
         fill(
             tr_text(
                 "  --dry-run        make nothing; print the tree's folders, how many exist,\n"
                 "                   how many would be made, and whether they fit and may be\n"
                 "                   made there\n"
                 "  --check          make nothing; compare what is at LOCATION with the tree and\n"
                 "                   name what differs: missing, no part of it, of the wrong\n"
                 "                   kind, size or content (status 1), or say it is exact\n"
                 "  --stats          end with one line: folders made, already there, time, rate\n"
                 "  --json           with --stats, --dry-run or --check: write their results as\n"
                 "                   one JSON object on standard output, and nothing else there\n"
                 "  -j, --jobs N     make the folders with N threads (1 to %1$s accepted,\n"
                 "                   at most %2$s run; default 1)\n"
                 "  --part K/M       make the shared upper layers and the K-th of M shares of\n"
                 "                   the rest, so that M runs, on as many machines, make every\n"
                 "                   folder once\n"
                 "  --part launcher  K and M from the launcher that started this run, the first\n"
                 "                   set of: OMPI_COMM_WORLD_RANK/SIZE (Open MPI), PMI_RANK/SIZE\n"
                 "                   (MPICH), PMIX_RANK (PMIx under srun), SLURM_PROCID/NTASKS\n"
                 "                   (srun), JOB_COMPLETION_INDEX with WENJIAN_PARTS (Kubernetes)\n"
                 "  --files N        make the files f1 ... fN in every folder of the last layer\n"
                 "  --in-every-folder  with --files, in every folder of the tree\n"
                 "  --size SIZE      the files' size, or MIN-MAX for sizes drawn from that range,\n"
                 "                   as many of each order of magnitude; K, M, G for 1024,\n"
                 "                   1024^2, 1024^3 (default 4K)\n"
                 "  --seed N         what the files' content is drawn from (default fixed): the\n"
                 "                   same options make the same bytes everywhere\n"
                 "  --manifest FILE  write FILE (- for standard output): each file's SHA-256 and\n"
                 "                   path, as sha256sum -c checks them; refused (status 2)\n"
                 "                   before anything is made when FILE cannot be written\n"
                 "  -h, --help       show this help and exit\n"
                 "      --version    show the version and exit\n"
                 "\n"),
             {std::to_string(most_jobs), std::to_string(gongjv::most_tree_threads)}) +
         tr_text(
             "Every count (--dry-run, --stats, the progress line on a terminal, a refusal\n"
             "for want of room) takes in LOCATION and the folders above it that are\n"
             "missing, as they are made too.\n"
             "\n"
             "Exit status: 0 when every folder of the tree exists (with --dry-run: when the\n"
             "missing ones would fit; with --check: when the tree is there exactly), 1 when\n"
             "one cannot be made, they do not fit or the check finds a difference, 2 on\n"
             "wrong usage.\n");
}

namespace {

// A whole number of decimal digits alone, no sign, up to the largest unsigned long long.
std::optional<unsigned long long> read_number(std::string_view word) {
  // An empty word has to be refused here, as the loop below would give 0 for it. The callers rely
  // on this: "K" as a size, or "/4" as a part, leaves an empty word once it is split.
  if (word.empty() || word.find_first_not_of("0123456789") != word.npos) return std::nullopt;
  unsigned long long number = 0;
  for (char digit : word) {
    const unsigned value = static_cast<unsigned>(digit - '0');
    // Asks before multiplying whether number * 10 + value still fits. With 64 bits,
    // 1844674407370955161 may be followed by a 5, which gives the largest value, but not by a 6.
    if (number > (~0ULL - value) / 10) return std::nullopt;
    number = number * 10 + value;
  }
  return number;
}

// One part of the tree, its index counted from 0. Both functions that return one make sure that
// index is below count; the default, 0 of 1, is the whole tree.
struct share {
  unsigned long long index = 0, count = 1;
  // The launcher's variables it was read from; none for --part K/M.
  const char* rank_variable = nullptr;
  const char* size_variable = nullptr;
};

// A size: digits, then K, M or G for 1024, 1024^2 or 1024^3; nothing past 64 bits.
std::optional<unsigned long long> read_size(std::string_view word) {
  unsigned long long unit = 1;
  if (!word.empty()) {
    const std::string_view suffixes = "KMG";
    // Lower case counts as well. The cast to unsigned char is needed because toupper is undefined
    // for the negative values a plain char may hold.
    const auto suffix =
        suffixes.find(static_cast<char>(std::toupper(static_cast<unsigned char>(word.back()))));
    if (suffix != suffixes.npos) {
      // The suffix's position gives the power: K stands at 0, so the unit is 1 << 10; G stands at
      // 2, so it is 1 << 30.
      unit = 1ULL << (10 * (suffix + 1));
      word.remove_suffix(1);
    }
  }
  const auto number = read_number(word);
  // Divides the limit instead of multiplying, so that an overflow is seen before it happens: with
  // G, 17179869183 passes and 17179869184 is refused.
  if (!number || *number > ~0ULL / unit) return std::nullopt;
  return *number * unit;
}

// Sizes in bytes. read_sizes returns it with smallest not above largest, and the two are equal
// when a single SIZE was given.
struct size_range {
  unsigned long long smallest = 0, largest = 0;
};

// SIZE or MIN-MAX, MIN not above MAX.
std::optional<size_range> read_sizes(std::string_view word) {
  const auto dash = word.find('-');
  // Without a dash, find gives npos and substr takes the whole word, which then serves for both
  // ends. "1K-4K" gives 1024 and 4096; "-4K" is refused, as the part before the dash is empty.
  const auto smallest = read_size(word.substr(0, dash));
  const auto largest = dash == word.npos ? smallest : read_size(word.substr(dash + 1));
  if (!smallest || !largest || *smallest > *largest) return std::nullopt;
  return size_range{*smallest, *largest};
}

// K/M, with K counted from 1.
std::optional<share> read_part(std::string_view word) {
  // Splits at the first slash; a second one stays in M, which read_number then refuses.
  const auto slash = word.find('/');
  if (slash == word.npos) return std::nullopt;
  const auto k = read_number(word.substr(0, slash));
  const auto m = read_number(word.substr(slash + 1));
  // K from 1 to M also rules out an M of 0, so the count returned is at least 1. "2/4" becomes
  // index 1 of 4, and "4/4" index 3.
  if (!k || !m || *k < 1 || *k > *m) return std::nullopt;
  return share{*k - 1, *m};
}

// The rank and size each launcher gives the processes it starts, in the order they are read:
// the launcher that started this process directly comes first, as an mpirun inside a Slurm
// allocation or a Kubernetes pod leaves the outer launcher's variables in the environment.
// PMIx gives the job's size only through its library, so PMIX_RANK takes the size of the
// launcher beside it: srun --mpi=pmix, whose SLURM_PROCID is the same rank. Kubernetes gives an
// indexed job's index alone, and the job's manifest gives the count in WENJIAN_PARTS.
struct launcher_variables {
  const char* rank;
  const char* size;
  const char* same_rank = nullptr;  // set to rank by the launcher that also gives the size
};
// Tried from the top, and the first row whose rank variable is set decides, even when it ends in
// an error. PMIX_RANK stands ahead of SLURM_PROCID, so a PMIX_RANK that disagrees with srun's rank
// is refused instead of being passed over.
constexpr launcher_variables launchers[] = {{"OMPI_COMM_WORLD_RANK", "OMPI_COMM_WORLD_SIZE"},
                                            {"PMI_RANK", "PMI_SIZE"},
                                            {"PMIX_RANK", "SLURM_NTASKS", "SLURM_PROCID"},
                                            {"SLURM_PROCID", "SLURM_NTASKS"},
                                            {"JOB_COMPLETION_INDEX", "WENJIAN_PARTS"}};

// NAME='value', as a shell sets it.
std::string variable_shown(const char* name, const char* value) {
  return std::string(name) + "='" + shown(value) + "'";
}

// Looks for the first launcher whose rank is in the environment and takes index and count from its
// two variables. Each failure sets error and returns nothing, without trying the rows after it.
// Ranks count from 0 already, so rank 2 of size 4 is index 2, where --part would be given 3/4.
std::optional<share> launcher_part(std::string& error) {
  for (const auto& launcher : launchers) {
    const char* rank = std::getenv(launcher.rank);
    // An unset variable passes on to the next launcher. One that is set but empty does not:
    // read_number refuses it, and the message shows it as NAME=''.
    if (!rank) continue;
    const auto index = read_number(rank);
    if (!index) {
      error = fill(tr_text("--part launcher: %s is not a number"),
                   {variable_shown(launcher.rank, rank)});
      return std::nullopt;
    }
    if (launcher.same_rank) {
      const char* same = std::getenv(launcher.same_rank);
      // Compared as numbers, so "03" and "3" agree. A second rank that cannot be read is an empty
      // optional, which differs from index, as index holds a value by now.
      if (!same || read_number(same) != index) {
        const auto rank_shown = variable_shown(launcher.rank, rank);
        error = same ? fill(tr_text("--part launcher: %1$s comes with no size from its launcher "
                                    "(%2$s is '%3$s'); give --part K/M"),
                            {rank_shown, launcher.same_rank, shown(same)})
                     : fill(tr_text("--part launcher: %1$s comes with no size from its launcher "
                                    "(%2$s is not set); give --part K/M"),
                            {rank_shown, launcher.same_rank});
        return std::nullopt;
      }
    }
    const char* size = std::getenv(launcher.size);
    if (!size) {
      error = fill(tr_text("--part launcher: %1$s is not set, beside %2$s"),
                   {launcher.size, variable_shown(launcher.rank, rank)});
      return std::nullopt;
    }
    const auto count = read_number(size);
    // A size of 0 gets this message; without the test it would reach the comparison below, where
    // no rank is low enough to pass.
    if (!count || *count == 0) {
      error = fill(tr_text("--part launcher: %s is not a number of processes"),
                   {variable_shown(launcher.size, size)});
      return std::nullopt;
    }
    if (*index >= *count) {
      error = fill(tr_text("--part launcher: %1$s is not below %2$s"),
                   {variable_shown(launcher.rank, rank), variable_shown(launcher.size, size)});
      return std::nullopt;
    }
    // The names kept here are string literals from the table, so the pointers stay valid after the
    // return.
    return share{*index, *count, launcher.rank, launcher.size};
  }
  error = tr_text(
      "--part launcher: no launcher's rank in the environment (OMPI_COMM_WORLD_RANK, PMI_RANK, "
      "PMIX_RANK, SLURM_PROCID or JOB_COMPLETION_INDEX); give --part K/M");
  return std::nullopt;
}

// Walks the arguments: options, then three operands.
class parser {
 public:
  // words_ holds views into the caller's strings, which must therefore stay alive until parse
  // returns. The command it returns holds strings of its own.
  parser(int count, const char* const* arguments) : words_(arguments, arguments + count) {}

  parsed_arguments parse() {
    std::vector<std::string_view> operands;
    bool options_ended = false;
    // The header has no step because a turn may take more than one word: option() calls value(),
    // which can move next_ past the option's value.
    for (next_ = 0; next_ < words_.size();) {
      const std::string_view word = words_[next_++];
      // After "--" every word is an operand, so a location such as "-out" can still be given.
      if (options_ended || !is_option(word)) {
        operands.push_back(word);
      } else if (word == "--") {
        options_ended = true;
      } else if (!option(word)) {
        return {std::nullopt, error_};
      } else if (command_.what != command_line::action::build) {
        // Help or version was asked for: the operands may be missing, and words further on are not
        // looked at. An error in an earlier word has already been returned.
        return {command_, {}};
      }
    }
    if (operands.size() != 3) {
      const char* const missing[] = {
          gongjv::detail::tr_mark("missing LAYERS, FOLDERS and LOCATION"),
          gongjv::detail::tr_mark("missing FOLDERS and LOCATION"),
          gongjv::detail::tr_mark("missing LOCATION")};
      // The number of operands, here 0 to 2, picks the message: with LAYERS alone it is "missing
      // FOLDERS and LOCATION". The array has three entries, so the size must be tested before it
      // is indexed.
      if (operands.size() < 3) return {std::nullopt, tr_text(missing[operands.size()])};
      return {std::nullopt, fill(tr_text("one argument too many: '%s'"), {shown(operands[3])})};
    }
    // Options may come in any order, so which of them go together can be judged once all the words
    // are read, not while walking them.
    if (command_.check && command_.dry_run)
      return {std::nullopt, tr_text("--check makes nothing already; it takes no --dry-run")};
    if (command_.json && !command_.stats && !command_.dry_run && !command_.check) {
      return {std::nullopt,
              tr_text("--json needs --stats, --dry-run or --check, whose results it writes")};
    }
    if (command_.json && command_.manifest == "-")
      return {std::nullopt, tr_text("--json takes standard output; give --manifest a file")};
    return operands_read(operands);
  }

 private:
  // "-" alone and a negative number are operands, as a count's refusal should name them.
  static bool is_option(std::string_view word) {
    // The size is tested first, so that word[1] exists. Just one character after the dash counts:
    // "-5x" is an operand too, and read_count refuses it as no whole number.
    return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
  }

  // Gives back false so that a caller can store the message and leave in one statement.
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // The value of an option that takes one: after '=' in a long option, the rest of a short one,
  // or the next argument.
  std::optional<std::string_view> value(std::string_view name, std::string_view attached) {
    // Empty means that nothing was attached, as option() has already refused "--jobs=". The next
    // argument is then taken whatever it looks like: "--manifest -" works, and in "-j --stats" the
    // value is "--stats".
    if (!attached.empty()) return attached;
    if (next_ < words_.size()) return words_[next_++];
    fail(fill(tr_text("option %s needs a value"), {name}));
    return std::nullopt;
  }

  // Splits the word into a name and an attached value, then stores what it asks for in command_.
  // When it returns false, error_ says why. An option with a value may be repeated, and the last
  // one holds.
  bool option(std::string_view word) {
    std::string_view name = word, attached;
    if (word.starts_with("--")) {
      if (const auto equals = word.find('='); equals != word.npos) {
        name = word.substr(0, equals);
        attached = word.substr(equals + 1);
        // Has to be refused here: value() would take the empty text for no value at all and use up
        // the next argument instead.
        if (attached.empty()) return fail(fill(tr_text("option %s needs a value"), {name}));
      }
    } else if (word.size() > 2) {
      // "-j4" gives "-j" and "4". Short options cannot be joined: "-hj" gives "-h" with "j"
      // attached, which is refused below as unknown.
      name = word.substr(0, 2);
      attached = word.substr(2);
    }
    // Each option that calls value() below must be named here as well, or the value attached to it
    // would be refused.
    const bool takes_value = name == "-j" || name == "--jobs" || name == "--part" ||
                             name == "--files" || name == "--size" || name == "--seed" ||
                             name == "--manifest";
    if (!takes_value && !attached.empty()) {
      if (!word.starts_with("--")) return unknown_option(word);
      return fail(fill(tr_text("option %s takes no value"), {name}));
    }
    if (name == "-h" || name == "--help") {
      command_.what = command_line::action::show_help;
    } else if (name == "--version") {
      command_.what = command_line::action::show_version;
    } else if (name == "--dry-run") {
      command_.dry_run = true;
    } else if (name == "--check") {
      command_.check = true;
    } else if (name == "--stats") {
      command_.stats = true;
    } else if (name == "--json") {
      command_.json = true;
    } else if (name == "-j" || name == "--jobs") {
      const auto given = value(name, attached);
      if (!given) return false;
      const auto jobs = read_number(*given);
      if (!jobs || *jobs < 1 || *jobs > most_jobs) {
        return fail(fill(tr_text("cannot read the number of jobs: '%1$s' is not from 1 to %2$s"),
                         {shown(*given), std::to_string(most_jobs)}));
      }
      // The cast loses nothing, as the number is at most most_jobs, itself an unsigned.
      command_.jobs = static_cast<unsigned>(*jobs);
    } else if (name == "--part") {
      const auto given = value(name, attached);
      if (!given) return false;
      // launcher_part puts its own reason into error_, while read_part gives none, so an error_
      // still empty below means that K/M could not be read. This holds because error_ is empty on
      // the way in: the walk stops at the first failure.
      const auto part = *given == "launcher" ? launcher_part(error_) : read_part(*given);
      if (!part) {
        if (error_.empty()) {
          error_ =
              fill(tr_text("cannot read the part: '%s' is not K/M with 1 <= K <= M, nor launcher"),
                   {shown(*given)});
        }
        return false;
      }
      command_.part_index = part->index;
      command_.part_count = part->count;
      command_.part_given = true;
      // A share read from K/M has null pointers here, and a std::string must not be made from one.
      command_.part_rank_variable = part->rank_variable ? part->rank_variable : "";
      command_.part_size_variable = part->size_variable ? part->size_variable : "";
    } else if (name == "--files" || name == "--seed") {
      const auto given = value(name, attached);
      if (!given) return false;
      // Any number up to 64 bits will do for both options, 0 included; whether the files it asks
      // for can be counted is judged in files_refusal, once the layers and folders are known.
      const auto number = read_number(*given);
      if (!number) {
        return fail(fill(name == "--files"
                             ? tr_text("cannot read --files: '%1$s' is not a whole number from 0 "
                                       "to %2$s")
                             : tr_text("cannot read --seed: '%1$s' is not a whole number from 0 "
                                       "to %2$s"),
                         {shown(*given), std::to_string(~0ULL)}));
      }
      (name == "--files" ? command_.files.count : command_.files.seed) = *number;
      (name == "--files" ? files_given_ : seed_given_) = true;
    } else if (name == "--size") {
      const auto given = value(name, attached);
      if (!given) return false;
      const auto sizes = read_sizes(*given);
      if (!sizes) {
        return fail(fill(tr_text("cannot read the size: '%s' is not SIZE or MIN-MAX with MIN <= "
                                 "MAX, each digits with K, M or G for 1024, 1024^2, 1024^3, at "
                                 "most 64 bits"),
                         {shown(*given)}));
      }
      // A single SIZE sets both ends to the same value, replacing both defaults.
      command_.files.smallest = sizes->smallest;
      command_.files.largest = sizes->largest;
      size_given_ = true;
    } else if (name == "--in-every-folder") {
      command_.files.in_every_folder = true;
    } else if (name == "--manifest") {
      const auto given = value(name, attached);
      if (!given) return false;
      command_.manifest = std::string(*given);
    } else {
      return unknown_option(word);
    }
    return true;
  }

  bool unknown_option(std::string_view word) {
    return fail(fill(tr_text("unknown option '%s'"), {shown(word)}));
  }

  // The options of the files need files; a tree whose files or bytes pass 64 bits is refused,
  // as its counts could not be told.
  std::optional<std::string> files_refusal() const {
    if (!files_given_) {
      if (command_.files.in_every_folder) return tr_text("--in-every-folder needs --files");
      if (size_given_) return tr_text("--size needs --files");
      if (seed_given_) return tr_text("--seed needs --files");
      return std::nullopt;
    }
    // Counts the files from the numbers alone, with no location. command_ must hold the layers and
    // folders by now, so operands_read stores them before it calls this.
    const gongjv::tree_shape shape{command_.layers, command_.per_folder, {}, command_.files};
    const auto files = gongjv::tree_file_count(shape);
    if (!files) {
      return fill(tr_text("the tree's files would pass the largest count, %s"),
                  {std::to_string(~0ULL)});
    }
    // Takes each file at the largest size, so a range may be refused though the sizes drawn would
    // add up to less. At 4096 bytes, up to 4503599627370495 files pass. The test for 0 keeps the
    // division defined.
    if (command_.files.largest != 0 && *files > ~0ULL / command_.files.largest) {
      return fill(tr_text("the tree's bytes could pass the largest count, %s"),
                  {std::to_string(~0ULL)});
    }
    return std::nullopt;
  }

  // Reads the operands in the order they are given, so the message names the first that is wrong.
  // The members are set after all three are read, and files_refusal comes last because it uses
  // them.
  parsed_arguments operands_read(const std::vector<std::string_view>& operands) {
    const auto layers = read_count(operands[0]);
    if (!layers.value) return refused(answer::layers, layers.refusal);
    const auto per_folder = read_count(operands[1]);
    if (!per_folder.value) return refused(answer::folders, per_folder.refusal);
    auto location = read_location(operands[2]);
    if (!location.value) return refused(answer::location, location.refusal);
    command_.layers = *layers.value;
    command_.per_folder = *per_folder.value;
    command_.location = std::move(*location.value);
    if (auto refusal = files_refusal()) return {std::nullopt, std::move(*refusal)};
    return {command_, {}};
  }

  static parsed_arguments refused(answer which, const std::string& refusal) {
    return {std::nullopt, answer_refused(which, refusal)};
  }

  std::vector<std::string_view> words_;
  // The first word not yet taken; parse and value both move it on.
  std::size_t next_ = 0;
  command_line command_;
  std::string error_;
  // Whether the option was given, whatever its value: "--files 0" counts as given, and a --size
  // equal to the default still needs --files.
  bool files_given_ = false, size_given_ = false, seed_given_ = false;
};

}  // namespace

// Takes a new parser for each call, as parse does not reset command_ or error_.
parsed_arguments parse_arguments(int count, const char* const* arguments) {
  return parser(count, arguments).parse();
}

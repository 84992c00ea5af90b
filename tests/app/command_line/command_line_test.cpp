// wenjian run from its arguments, as scripts run it: the real program on the real file system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/dialogue/small_file_system.h"
#include "wenjian_runs.h"

namespace gongjv {
namespace {

using testing::command_line_test;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using testing::set_environment;
using ::testing::StartsWith;
using testing::tree;
using testing::whole_tree;
using testing::words;

// These two lines end the standard error of a usage error, after the line with the reason. Tests
// compare them byte for byte, so a change in the program's wording has to be made here as well. A
// manifest that cannot be written also ends with status 2, but without these lines.
const std::string usage_lines =
    "Usage: wenjian [options] LAYERS FOLDERS LOCATION\n"
    "Try 'wenjian --help' for more information.\n";

// The dialogue's answers as arguments: the same trees, and the same refusals, which are usage
// errors here.
class command_line_tree_test : public command_line_test,
                               public ::testing::WithParamInterface<testing::tree_case> {};

// The numbers are split into words, but the location is added as one argument, so it reaches the
// program whole whatever characters it holds.
TEST_P(command_line_tree_test, builds_exactly_the_tree_and_says_nothing) {
  auto arguments = words(GetParam().numbers);
  arguments.push_back(path(GetParam().location));
  const auto result = wenjian(arguments);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(result.status, 0);
  // The whole listing is compared, so a folder too many fails the test just as a missing one does.
  EXPECT_EQ(names(), GetParam().made);
}

// Each case's name becomes the end of its test's name. GoogleTest takes letters, digits and
// underscores there, and no name twice.
INSTANTIATE_TEST_SUITE_P(answers, command_line_tree_test,
                         ::testing::ValuesIn(testing::tree_answers),
                         [](const auto& info) { return std::string(info.param.name); });

class command_line_refused_test : public command_line_test,
                                  public ::testing::WithParamInterface<testing::refused_case> {};

// The complaint is the start of the first line, not all of it, hence the match at the start. The
// match at the end begins with a line end, so the usage has to start on a line of its own.
TEST_P(command_line_refused_test, is_a_usage_error_that_makes_nothing) {
  const auto result = wenjian(words(GetParam().input));
  EXPECT_THAT(result.standard_error, StartsWith("wenjian: cannot read " + GetParam().complaint));
  EXPECT_THAT(result.standard_error, ::testing::EndsWith("\n" + usage_lines));
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(names(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(answers, command_line_refused_test,
                         ::testing::ValuesIn(testing::refused_answers),
                         [](const auto& info) { return std::string(info.param.name); });

// Arguments that are wrong as a command line: one line saying why, the usage, status 2.
struct usage_case {
  // It ends the test's name, so it must be unique and made of letters, digits and underscores.
  const char* name;
  // Each element is one argument, passed without splitting or quoting by a shell.
  std::vector<std::string> arguments;
  std::string complaint;  // the whole first line, after "wenjian: "
  // Each entry is NAME=value. The default lets the cases that need no variable leave the member
  // out.
  std::vector<std::string> environment = {};
};

// The launcher cases also fix which variable is blamed. The first rank that is set decides, even
// when it cannot be read: PMI_RANK='one' is refused although a good SLURM_PROCID=0 stands beside
// it. An empty value counts as set, so OMPI_COMM_WORLD_RANK='' is an error and not an absent
// launcher.
class command_line_usage_test : public command_line_test,
                                public ::testing::WithParamInterface<usage_case> {};

TEST_P(command_line_usage_test, says_why_and_how_to_call_it) {
  // This has to come before the run, as the program reads the launcher's variables when it starts
  // on its arguments.
  set_environment(GetParam().environment);
  const auto result = wenjian(GetParam().arguments);
  EXPECT_EQ(result.standard_error, "wenjian: " + GetParam().complaint + "\n" + usage_lines);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(names(), IsEmpty());
}

// It is far longer than a path may be on Linux, yet below the 128 KiB that Linux allows one
// argument, so the program does start and can refuse it itself. The complaint shows the first 30
// and the last 30 characters.
const std::string long_word(70000, '1');
// Gives the complaint without "wenjian: " in front, as usage_case wants it. The word is quoted as
// it was typed, unit and sign included.
std::string bad_size(const std::string& given) {
  return "cannot read the size: '" + given +
         "' is not SIZE or MIN-MAX with MIN <= MAX, each digits with K, M or G for 1024, 1024^2, "
         "1024^3, at most 64 bits";
}
// The case that expects this sets no variable itself, so it holds only where none of the five
// named here reaches the program.
const std::string no_launcher =
    "--part launcher: no launcher's rank in the environment (OMPI_COMM_WORLD_RANK, PMI_RANK, "
    "PMIX_RANK, SLURM_PROCID or JOB_COMPLETION_INDEX); give --part K/M";

// The overflow cases sit close to the limit. 17179869184G is 2^34 times 2^30, which is 2^64, one
// more than 64 bits hold. 1000 files in each of the 10^18 deepest folders are 10^21 files. Six
// layers of 10 have 1111110 folders, so 1000 files in each, at 16G, come to about 1.91 * 10^19
// bytes, past 1.84 * 10^19. At 1M they would fit, so it is the upper end of a size range that
// counts. Without --in-every-folder, 10^9 files at 16G would fit too, so the case needs that
// option.
INSTANTIATE_TEST_SUITE_P(
    arguments, command_line_usage_test,
    ::testing::Values(
        usage_case{"options_alone", {"--stats"}, "missing LAYERS, FOLDERS and LOCATION"},
        usage_case{"json_without_results",
                   {"--json", "2", "3", "t/"},
                   "--json needs --stats, --dry-run or --check, whose results it writes"},
        usage_case{"json_beside_a_manifest_on_standard_output",
                   {"--json", "--check", "--manifest", "-", "2", "3", "t/"},
                   "--json takes standard output; give --manifest a file"},
        usage_case{"two_operands", {"2", "3"}, "missing LOCATION"},
        usage_case{"four_operands", {"2", "3", "t/", "u/"}, "one argument too many: 'u/'"},
        usage_case{"an_unknown_long_option", {"--fast", "2", "3", "t/"}, "unknown option '--fast'"},
        usage_case{"an_unknown_short_option", {"-x", "2", "3", "t/"}, "unknown option '-x'"},
        usage_case{
            "a_value_for_a_flag", {"--stats=yes", "2", "3", "t/"}, "option --stats takes no value"},
        usage_case{"jobs_without_a_value", {"2", "3", "t/", "-j"}, "option -j needs a value"},
        usage_case{"no_jobs",
                   {"-j", "0", "2", "3", "t/"},
                   "cannot read the number of jobs: '0' is not from 1 to 1024"},
        usage_case{"too_many_jobs",
                   {"--jobs=1025", "2", "3", "t/"},
                   "cannot read the number of jobs: '1025' is not from 1 to 1024"},
        usage_case{"jobs_in_words",
                   {"-jfour", "2", "3", "t/"},
                   "cannot read the number of jobs: 'four' is not from 1 to 1024"},
        usage_case{"part_zero",
                   {"--part", "0/3", "2", "3", "t/"},
                   "cannot read the part: '0/3' is not K/M with 1 <= K <= M, nor launcher"},
        usage_case{"part_past_the_parts",
                   {"--part=4/3", "2", "3", "t/"},
                   "cannot read the part: '4/3' is not K/M with 1 <= K <= M, nor launcher"},
        usage_case{"part_without_parts",
                   {"--part", "3", "2", "3", "t/"},
                   "cannot read the part: '3' is not K/M with 1 <= K <= M, nor launcher"},
        usage_case{"part_of_a_launcher_that_is_not_there",
                   {"--part", "launcher", "2", "3", "t/"},
                   no_launcher},
        usage_case{"a_rank_past_the_size",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: OMPI_COMM_WORLD_RANK='4' is not below "
                   "OMPI_COMM_WORLD_SIZE='4'",
                   {"OMPI_COMM_WORLD_RANK=4", "OMPI_COMM_WORLD_SIZE=4"}},
        usage_case{"a_rank_without_a_size",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: SLURM_NTASKS is not set, beside SLURM_PROCID='1'",
                   {"SLURM_PROCID=1"}},
        usage_case{"a_rank_in_words",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: PMI_RANK='one' is not a number",
                   {"PMI_RANK=one", "PMI_SIZE=2", "SLURM_PROCID=0", "SLURM_NTASKS=1"}},
        usage_case{"an_empty_rank",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: OMPI_COMM_WORLD_RANK='' is not a number",
                   {"OMPI_COMM_WORLD_RANK=", "OMPI_COMM_WORLD_SIZE=4"}},
        usage_case{"a_rank_with_a_sign",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: PMI_RANK='+1' is not a number",
                   {"PMI_RANK=+1", "PMI_SIZE=2"}},
        usage_case{"a_rank_with_a_space_after_it",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: SLURM_PROCID='1 ' is not a number",
                   {"SLURM_PROCID=1 ", "SLURM_NTASKS=2"}},
        // A line end in a variable stays inside the one line that names it.
        usage_case{"a_rank_with_a_line_end",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: SLURM_PROCID='1\\n' is not a number",
                   {"SLURM_PROCID=1\n", "SLURM_NTASKS=2"}},
        usage_case{"a_rank_past_64_bits",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: JOB_COMPLETION_INDEX='18446744073709551616' is not a number",
                   {"JOB_COMPLETION_INDEX=18446744073709551616", "WENJIAN_PARTS=2"}},
        usage_case{"a_size_in_words",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: OMPI_COMM_WORLD_SIZE='four' is not a number of processes",
                   {"OMPI_COMM_WORLD_RANK=0", "OMPI_COMM_WORLD_SIZE=four"}},
        usage_case{"a_negative_rank",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: SLURM_PROCID='-1' is not a number",
                   {"SLURM_PROCID=-1", "SLURM_NTASKS=2"}},
        usage_case{"a_size_of_none",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: PMI_SIZE='0' is not a number of processes",
                   {"PMI_RANK=0", "PMI_SIZE=0"}},
        usage_case{"a_launcher_size_past_64_bits",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: WENJIAN_PARTS='18446744073709551616' is not a number of "
                   "processes",
                   {"JOB_COMPLETION_INDEX=0", "WENJIAN_PARTS=18446744073709551616"}},
        usage_case{"an_indexed_job_without_its_count",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: WENJIAN_PARTS is not set, beside JOB_COMPLETION_INDEX='3'",
                   {"JOB_COMPLETION_INDEX=3"}},
        // A PMIx launcher inside a Slurm batch step: its rank is not the step's, whose size
        // would be the wrong one.
        usage_case{"a_pmix_rank_beside_another_launchers_rank",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: PMIX_RANK='2' comes with no size from its launcher "
                   "(SLURM_PROCID is '0'); give --part K/M",
                   {"PMIX_RANK=2", "SLURM_PROCID=0", "SLURM_NTASKS=1"}},
        usage_case{"a_pmix_rank_alone",
                   {"--part", "launcher", "2", "3", "t/"},
                   "--part launcher: PMIX_RANK='0' comes with no size from its launcher "
                   "(SLURM_PROCID is not set); give --part K/M",
                   {"PMIX_RANK=0"}},
        usage_case{"files_in_words",
                   {"--files", "4Q", "2", "3", "t/"},
                   "cannot read --files: '4Q' is not a whole number from 0 to "
                   "18446744073709551615"},
        usage_case{"a_size_in_no_unit", {"--files=1", "--size=4Q", "2", "3", "t/"}, bad_size("4Q")},
        usage_case{
            "a_negative_size", {"--files=1", "--size", "-1", "2", "3", "t/"}, bad_size("-1")},
        usage_case{
            "a_range_upside_down", {"--files=1", "--size=5-2", "2", "3", "t/"}, bad_size("5-2")},
        usage_case{"a_size_past_64_bits",
                   {"--files=1", "--size=17179869184G", "2", "3", "t/"},
                   bad_size("17179869184G")},
        usage_case{"files_past_64_bits",
                   {"--files=1000", "18", "10", "t/"},
                   "the tree's files would pass the largest count, 18446744073709551615"},
        usage_case{"bytes_past_64_bits",
                   {"--files=1000", "--size=1M-16G", "--in-every-folder", "6", "10", "t/"},
                   "the tree's bytes could pass the largest count, 18446744073709551615"},
        usage_case{"in_every_folder_without_files",
                   {"--in-every-folder", "2", "3", "t/"},
                   "--in-every-folder needs --files"},
        usage_case{"a_size_without_files", {"--size=4K", "2", "3", "t/"}, "--size needs --files"},
        usage_case{"a_location_too_long",
                   {"2", "3", long_word},
                   "cannot read the location: \"" + std::string(30, '1') + "..." +
                       std::string(30, '1') + "\" is too long"}),
    [](const auto& info) { return std::string(info.param.name); });

// Said before anything is made, with the system's reason, as a usage error.
TEST_F(command_line_test, a_manifest_that_cannot_be_written_is_refused_before_anything_is_made) {
  // The reasons are the system's own texts for the two errors, compared word for word. In the
  // first case the folders above the manifest are missing; in the second, path("") is the test's
  // own folder, which cannot be opened for writing.
  struct {
    std::string manifest, reason;
  } const cases[] = {
      {path("no/such/manifest"), "No such file or directory"},
      {path(""), "Is a directory"},
  };
  for (const auto& c : cases) {
    const auto result = wenjian({"--manifest", c.manifest, "2", "3", path("t/")});
    // The whole output is compared, which also shows that the usage lines are left out here,
    // although the status is that of a usage error.
    EXPECT_EQ(result.standard_error,
              "wenjian: cannot write the manifest '" + c.manifest + "': " + c.reason + "\n");
    EXPECT_EQ(result.status, 2);
    // An empty listing shows that the manifest is opened before the first folder is made.
    EXPECT_THAT(names(), IsEmpty());
  }
}

// The same options give the same manifest at any number of jobs, in a file or on standard
// output, with a build or a check, and sha256sum checks the tree the build made against it.
TEST_F(command_line_test, the_manifest_checks_the_tree_made_at_any_number_of_jobs) {
  // Two layers of three give 3 + 9 folders. The range of sizes makes the files differ in length,
  // so a manifest that mixed them up would not match.
  const std::vector<std::string> tree = {"--files",           "3", "--size", "0-8K",
                                         "--in-every-folder", "2", "3",      path("t/")};
  // Puts the options before the shared arguments, so the runs differ in nothing else. It expects
  // status 0 and hands back standard output, which must be empty when the manifest goes to a file.
  const auto made = [&](std::vector<std::string> options) {
    options.insert(options.end(), tree.begin(), tree.end());
    const auto result = wenjian(options);
    EXPECT_EQ(result.status, 0) << result.standard_error;
    return result.standard_output;
  };
  EXPECT_EQ(made({"--manifest", path("m1")}), "");
  EXPECT_EQ(made({"-j", "8", "--manifest", path("m8")}), "");
  const std::string manifest = read("m1");
  // One line for each file: 12 folders with 3 files each make 36. The location itself gets no
  // files, or there would be 39.
  EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), (3 + 9) * 3);
  // Eight jobs finish their files in no fixed order, so equal bytes mean the lines are put in an
  // order that does not depend on the threads.
  EXPECT_EQ(read("m8"), manifest);
  // By now the tree is complete, so this run finds its files instead of making them, and the
  // manifest must still list them the same way.
  EXPECT_EQ(made({"--manifest", "-"}), manifest);
  // The returned text is dropped: a check writes its own report to standard output, beside the
  // manifest in its file.
  made({"--check", "--manifest", path("checked")});
  EXPECT_EQ(read("checked"), manifest);
  // The names in the manifest are relative to the location, so sha256sum has to run inside it. The
  // manifest's own path is read after the cd and must therefore be absolute. With --quiet only the
  // files that fail are printed, which is what a failure here then shows.
  const auto checked =
      run("/bin/sh", {"-c", "cd '" + path("t") + "' && sha256sum -c --quiet '" + path("m1") + "'"});
  EXPECT_EQ(checked.status, 0) << checked.standard_output;
}

TEST_F(command_line_test, help_and_version_go_to_standard_output) {
  const auto help = wenjian({"--help"});
  EXPECT_THAT(help.standard_output,
              StartsWith("Usage: wenjian [options] LAYERS FOLDERS LOCATION\n"));
  EXPECT_THAT(help.standard_output, HasSubstr("--part launcher"));
  // The number of threads that really run comes from the program's constant, so the help cannot
  // fall behind it. The line break and the spaces after it are part of the match: wrapping the
  // help differently breaks this test.
  EXPECT_THAT(help.standard_output, HasSubstr("(1 to 1024 accepted,\n                   at most " +
                                              std::to_string(most_tree_threads) + " run;"));
  EXPECT_EQ(help.status, 0);
  std::istringstream lines(help.standard_output);
  // Help lines must fit a terminal of 80 columns. The check goes on after a line that is too long,
  // so one run names them all.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  // Wherever it stands, even among wrong arguments.
  EXPECT_EQ(wenjian({"2", "--help", "x"}).standard_output, help.standard_output);
  const auto version = wenjian({"--version"});
  // Only the form of the version is fixed, so a new release needs no change here. MatchesRegex
  // covers the whole output, so no second line may follow.
  EXPECT_THAT(version.standard_output, MatchesRegex("wenjian [0-9]+\\.[0-9]+\\.[0-9]+\n"));
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(names(), IsEmpty());
}

// Options may follow the operands; after "--" a word that starts with '-' is a location.
TEST_F(command_line_test, options_anywhere_and_a_location_after_the_end_of_options) {
  EXPECT_EQ(wenjian({"1", "2", "t/", "-j", "2"}).status, 0);
  // Without "--" before it, "-u/" would be taken for an option.
  EXPECT_EQ(wenjian({"--", "1", "1", "-u/"}).status, 0);
  EXPECT_EQ(names(), (tree{"t/", "t/w1/", "t/w2/", "-u/", "-u/w1/"}));
}

TEST_F(command_line_test, a_folder_that_cannot_be_made_fails_the_run) {
  // The file takes the very name the location's folder needs.
  write("t", "a file in the way");
  const auto result = wenjian({"2", "2", "t/"});
  // The system's reason is left open, but it must stay on one line and nothing may follow it. The
  // status below is 1 and not 2, since the arguments were right and the work failed.
  EXPECT_THAT(result.standard_error, MatchesRegex("wenjian: cannot make t: [^\n]+\n"));
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(read("t"), "a file in the way");
}

// The location counts as made when the run makes it: 1 + 3 + 9 = 13 folders.
TEST_F(command_line_test, stats_end_with_the_folders_made_and_found_the_time_and_rate) {
  const auto first = wenjian({"--stats", "2", "3", "t/"});
  EXPECT_THAT(first.standard_output,
              MatchesRegex("made 13 folders, 0 already there, in [0-9]+\\.[0-9]{3} s, "
                           "[0-9]+ folders/s\n"));
  EXPECT_EQ(first.status, 0);
  // This takes away t/w2 and the three folders in it, 4 in all. Of the 12 folders below the
  // location 8 are left, and those are what the second run finds; a location that was there
  // already is not counted.
  std::filesystem::remove_all(path("t/w2"));
  const auto again = wenjian({"2", "3", "t/", "--stats"});
  EXPECT_THAT(again.standard_output, StartsWith("made 4 folders, 8 already there, in "));
  EXPECT_EQ(names(), whole_tree("t/", 2, 3));
}

// With files the dry run and --stats count them and their bytes; a file cut short is counted
// as such and completed.
TEST_F(command_line_test, with_files_the_dry_run_and_stats_count_files_and_bytes) {
  // One layer of two folders with three files in each: 6 files of 1024 bytes, 6144 bytes together.
  const std::vector<std::string> tree_of_files = {"--files", "3", "--size", "1K", "1", "2", "t/"};
  // Hands back the whole result without judging its status, which the caller has to look at where
  // it matters.
  const auto with = [&](std::vector<std::string> options) {
    options.insert(options.end(), tree_of_files.begin(), tree_of_files.end());
    return wenjian(options);
  };
  // The figures depend on the machine's disk, so only their form is fixed. "enough" still has to
  // hold, so the test needs room for 3 folders and 6 small files.
  const std::string room =
      "room: [0-9]+ free inodes and [0-9]+ bytes \\([0-9.]+ [KMGT]iB\\) free, enough\n";
  EXPECT_THAT(with({"--dry-run"}).standard_output,
              MatchesRegex("folders in the tree: 3\nalready there: 0\nto be made: 3\n"
                           "files in the tree: 6, 6144 bytes \\(6.0 KiB\\)\n"
                           "files already there: 0\n"
                           "files to be made: 6, 6144 bytes \\(6.0 KiB\\) to write\n" +
                           room));
  // The dry run before this made nothing, so all 3 folders, the location among them, and all 6
  // files are still to be made here.
  EXPECT_THAT(with({"--stats"}).standard_output,
              MatchesRegex("made 3 folders and 6 files \\(6.0 KiB\\), 0 and 0 already there, in "
                           "[0-9.]+ s, [0-9]+ files/s, [0-9.]+ [KMGT]?i?B(ytes)?/s\n"));
  const auto whole = read("t/w1/f2");
  // Keeps the first 100 of 1024 bytes, which leaves 924 to write. The other five files are whole
  // and must not be counted as work.
  write("t/w1/f2", whole.substr(0, 100));
  const auto dry = with({"--dry-run"});
  EXPECT_THAT(dry.standard_output,
              HasSubstr("files already there: 5, and 1 cut short, to be completed\n"
                        "files to be made: 1, 924 bytes (924 bytes) to write\n"));
  EXPECT_EQ(dry.status, 0);
  // The bytes given are those written now, not the file's size. The two folders found are w1 and
  // w2, without the location.
  EXPECT_THAT(with({"--stats"}).standard_output,
              StartsWith("made 0 folders and 1 files (924 bytes), 2 and 5 already there, in "));
  // The finished file equals the first one byte for byte, so the bytes added carry on exactly
  // where the cut was.
  EXPECT_EQ(read("t/w1/f2"), whole);
}

// A tree half made: the dry run counts it, and makes and changes nothing.
TEST_F(command_line_test, a_dry_run_counts_a_half_made_tree_and_makes_nothing) {
  // Three layers of four are 4 + 16 + 64 = 84 folders, the location not counted. The two removals
  // below take 26 of them, which leaves 58.
  ASSERT_EQ(wenjian({"3", "4", "t/"}).status, 0);
  std::filesystem::remove_all(path("t/w1"));     // 21 folders
  std::filesystem::remove_all(path("t/w4/w4"));  // 5 more
  // An entry that is no part of the tree must neither change the counts nor be reported as being
  // in the way.
  write("t/w2/kept", "a file");
  const auto before = names();
  const auto result = wenjian({"--dry-run", "3", "4", "t/"});
  EXPECT_THAT(result.standard_output, MatchesRegex("folders in the tree: 84\n"
                                                   "already there: 58\n"
                                                   "to be made: 26\n"
                                                   "room: [0-9]+ free inodes, enough\n"));
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(names(), before);

  // Folders of the location that are missing count as folders to be made: "new" and "new/deeper"
  // add 2 to the 84. In the run above the location was there and added none.
  const auto fresh = wenjian({"--dry-run", "3", "4", "new/deeper/"});
  EXPECT_THAT(fresh.standard_output,
              StartsWith("folders in the tree: 86\nalready there: 0\nto be made: 86\n"));
  EXPECT_EQ(names(), before);
}

// What a run would stop at, a dry run names in the same words, with status 1: a file or a
// symbolic link where a folder of the tree should be.
TEST_F(command_line_test, a_dry_run_names_what_is_in_the_way_as_the_run_would) {
  ASSERT_EQ(wenjian({"2", "2", "t/"}).status, 0);
  std::filesystem::remove_all(path("t/w2"));
  write("t/w2", "a file");
  std::filesystem::create_directory(path("outside"));
  std::filesystem::remove_all(path("t/w1/w2"));
  // A link's target is read from the folder the link is in, so "../../outside" leads from t/w1 to
  // the folder beside t. It is a real folder, so a run that followed the link would succeed and
  // leave its traces there.
  std::filesystem::create_directory_symlink("../../outside", path("t/w1/w2"));
  // The file stands one layer above the link and is named first. A new way of ordering the report
  // would show up here.
  const std::string said =
      "wenjian: cannot make t/w2: Not a directory\n"
      "wenjian: t/w1/w2/ is a symbolic link, not a folder\n";
  const auto dry = wenjian({"--dry-run", "2", "2", "t/"});
  // Two folders are in place, t/w1 and t/w1/w1. Four are not: t/w1/w2, t/w2 and the two that
  // belong below t/w2. What follows "room: " differs from machine to machine, so it is taken from
  // the output itself and only the lines before it are really compared.
  EXPECT_EQ(dry.standard_output,
            "folders in the tree: 6\nalready there: 2\nto be made: 4\n"
            "room: " +
                dry.standard_output.substr(dry.standard_output.find("room: ") + 6));
  EXPECT_EQ(dry.standard_error, said);
  EXPECT_EQ(dry.status, 1);
  const auto run = wenjian({"2", "2", "t/"});
  // The dry run goes on and names both obstacles, while the run ends having named just the link. A
  // user who clears only what the run named may meet the file next.
  EXPECT_EQ(run.standard_error, "wenjian: t/w1/w2/ is a symbolic link, not a folder\n");
  EXPECT_EQ(run.status, 1);
  // Nothing was made through the link.
  EXPECT_TRUE(std::filesystem::is_empty(path("outside")));
}

// A file, or a symbolic link to a file or to nothing, where one of the location's own folders
// should be stops a run before it makes anything; a dry run names it in the same words.
TEST_F(command_line_test, a_dry_run_names_a_file_in_the_place_of_the_location_s_folders) {
  write("f", "a file");
  std::filesystem::create_symlink("f", path("to_file"));
  std::filesystem::create_symlink("nowhere", path("to_nothing"));
  for (const std::string name : {"f", "to_file", "to_nothing"}) {
    // The three endings put the obstacle last in the location or above a further folder, with and
    // without a slash at the end. In each case the message names the obstacle and not the whole
    // location.
    for (const std::string below : {"/", "/deeper/", "/deeper"}) {
      const std::string location = name + below;
      // Names the location in a failure, since the nine rounds share the same lines.
      SCOPED_TRACE(location);
      const auto dry = wenjian({"--dry-run", "2", "2", location});
      const auto run = wenjian({"2", "2", location});
      EXPECT_EQ(dry.standard_error, "wenjian: cannot make " + name + ": Not a directory\n");
      EXPECT_EQ(dry.status, 1);
      EXPECT_EQ(run.standard_error, dry.standard_error);
      EXPECT_EQ(run.status, 1);
    }
  }
}

// Run as nobody: folders that may be entered but not read (0300) are completed by name, and
// counted by name; one that cannot be looked into at all is said to be so.
TEST_F(command_line_test, folders_that_cannot_be_read_are_completed_by_name) {
  // Root may read a folder whatever its mode, so the permissions set below mean something only to
  // another user, and only root can become one.
  if (::geteuid() != 0) GTEST_SKIP() << "a process can take another user's identity only as root";
  const std::string setpriv = testing::on_path("setpriv");
  if (setpriv.empty()) GTEST_SKIP() << "setpriv (Debian package util-linux) is missing";
  // Runs the program through setpriv under user and group 65534. The supplementary groups are
  // dropped as well, or the process would keep those of root. The program's own arguments come
  // after its path.
  const auto as_nobody = [&](std::vector<std::string> arguments) {
    const std::vector<std::string> nobody = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                             testing::wenjian_program};
    arguments.insert(arguments.begin(), nobody.begin(), nobody.end());
    return run(setpriv, arguments);
  };
  ASSERT_EQ(wenjian({"2", "2", "t/"}).status, 0);
  // Leaves one folder to be made, in a parent that cannot be listed, so it has to be found missing
  // by asking for its name.
  std::filesystem::remove_all(path("t/w2/w1"));
  for (const char* folder : {"t/w2", "t/w1", "t"}) {
    ASSERT_EQ(::chown(path(folder).c_str(), 65534, 65534), 0);
    // 0300 lets the owner enter a folder and make entries in it but not list it. The folders were
    // made by root, so they need their new owner first, or the owner's bits would not apply to
    // nobody.
    ASSERT_EQ(::chmod(path(folder).c_str(), 0300), 0);
  }
  EXPECT_THAT(as_nobody({"--dry-run", "2", "2", "t/"}).standard_output,
              StartsWith("folders in the tree: 6\nalready there: 5\nto be made: 1\n"));
  const auto made = as_nobody({"--stats", "2", "2", "t/"});
  EXPECT_THAT(made.standard_output, StartsWith("made 1 folders, 5 already there"));
  EXPECT_EQ(made.standard_error, "");
  EXPECT_EQ(made.status, 0);
  // With the tree complete, each folder is found by name alone, and that is no error.
  EXPECT_EQ(as_nobody({"2", "2", "t/"}).status, 0);

  // With mode 0 even asking for a name inside t/w1 fails. The folder itself is still seen from t,
  // but the two below it are not, so 4 of the 6 count as there.
  ASSERT_EQ(::chmod(path("t/w1").c_str(), 0), 0);
  const auto blind = as_nobody({"--dry-run", "2", "2", "t/"});
  EXPECT_THAT(blind.standard_output, StartsWith("folders in the tree: 6\nalready there: 4\n"));
  EXPECT_EQ(blind.standard_error,
            "wenjian: cannot list t/w1/: Permission denied\n"
            "wenjian: could not look inside 1 folder; the folders below it count as to be made\n");
  EXPECT_EQ(blind.status, 1);
}

// On a file system of 100 inodes, 99 of them free.
TEST_F(command_line_test, a_dry_run_says_when_the_file_system_has_too_little_room) {
  std::filesystem::create_directory(path("mnt"));
  // The file system's root folder uses one of the 100 inodes. The size is generous, so that inodes
  // are what runs out.
  testing::small_file_system small(path("mnt"), 100, "4m");
  if (!small.mounted()) GTEST_SKIP() << "a file system can be mounted only as root";
  const auto result = wenjian({"--dry-run", "2", "10", "mnt/"});
  // The tree needs 10 + 100 = 110 folders, 11 more than there are free inodes. No files are asked
  // for, so the room line speaks of inodes only.
  EXPECT_EQ(result.standard_output,
            "folders in the tree: 110\nalready there: 0\nto be made: 110\n"
            "room: 99 free inodes, too few\n");
  EXPECT_EQ(result.status, 1);
  const auto refused = wenjian({"2", "10", "mnt/"});
  EXPECT_THAT(refused.standard_error, StartsWith("wenjian: the tree needs 110 folders"));
  EXPECT_EQ(refused.status, 1);
  // The number is the same as before the run, so the refusal came before the first folder and not
  // at the hundredth.
  EXPECT_EQ(small.free_inodes(), 99u);
}

// Inodes enough, bytes not: 30 files of 64 KiB on a file system of 1 MiB.
TEST_F(command_line_test, a_tree_whose_files_do_not_fit_their_bytes_is_refused) {
  std::filesystem::create_directory(path("mnt"));
  // Here the inodes are plenty, 999 free for 3 folders and 30 files, so only the bytes can be the
  // reason.
  testing::small_file_system small(path("mnt"), 1000, "1m");
  if (!small.mounted()) GTEST_SKIP() << "a file system can be mounted only as root";
  const std::vector<std::string> tree_of_files = {"--files", "10", "--size", "64K",
                                                  "1",       "3",  "mnt/"};
  auto dry_run = tree_of_files;
  dry_run.insert(dry_run.begin(), "--dry-run");
  const auto dry = wenjian(dry_run);
  EXPECT_THAT(dry.standard_output,
              HasSubstr("room: 999 free inodes and 1048576 bytes (1.0 MiB) free, not enough\n"));
  EXPECT_EQ(dry.status, 1);
  const auto refused = wenjian(tree_of_files);
  // 30 times 65536 is 1966080 bytes, against 1048576 free. Both figures are given exactly and
  // rounded.
  EXPECT_EQ(refused.standard_error,
            "wenjian: the tree's files need 1966080 bytes more (1.9 MiB), but the file system "
            "has 1048576 bytes free (1.0 MiB)\n");
  EXPECT_EQ(refused.status, 1);
  // No inode was used, so not even the folders were made before the bytes were found too many.
  EXPECT_EQ(small.free_inodes(), 999u);
}

// --part launcher reads the first launcher whose rank is set, the one nearest the process
// before those that started its launcher; each run names its part.
struct launcher_case {
  const char* name;
  std::vector<std::string> environment;
  // The expected start of the output. Launchers count ranks from 0 and parts count from 1, so K is
  // the rank plus one.
  std::string part;
};

class command_line_launcher_test : public command_line_test,
                                   public ::testing::WithParamInterface<launcher_case> {};

TEST_P(command_line_launcher_test, takes_the_part_from_the_launcher) {
  set_environment(GetParam().environment);
  // A dry run is enough to see which part was taken, and it makes nothing. How many folders fall
  // to the part is left open by matching only the start.
  const auto result = wenjian({"--part", "launcher", "--dry-run", "1", "6", "t/"});
  EXPECT_THAT(result.standard_output, StartsWith(GetParam().part + ": folders in this part: "));
  EXPECT_EQ(result.status, 0);
}

// An inner launcher wins whatever the order its variables are set in: Slurm's come first in
// mpich_under_slurm, and PMI's are still used. What an outer launcher lacks does not matter then,
// so mpich_in_a_kubernetes_job passes without WENJIAN_PARTS. PMIX_RANK brings no size of its own.
// In srun_with_pmix it equals SLURM_PROCID, both 3, so SLURM_NTASKS=4 is taken as its size and the
// part is 4/4; the usage cases above refuse it where the two ranks differ.
INSTANTIATE_TEST_SUITE_P(
    launchers, command_line_launcher_test,
    ::testing::Values(
        launcher_case{"open_mpi", {"OMPI_COMM_WORLD_RANK=2", "OMPI_COMM_WORLD_SIZE=3"}, "part 3/3"},
        launcher_case{"mpich", {"PMI_RANK=0", "PMI_SIZE=2"}, "part 1/2"},
        launcher_case{"slurm", {"SLURM_PROCID=4", "SLURM_NTASKS=5"}, "part 5/5"},
        launcher_case{
            "srun_with_pmix", {"PMIX_RANK=3", "SLURM_PROCID=3", "SLURM_NTASKS=4"}, "part 4/4"},
        launcher_case{
            "kubernetes_indexed_job", {"JOB_COMPLETION_INDEX=6", "WENJIAN_PARTS=7"}, "part 7/7"},
        launcher_case{"open_mpi_with_its_pmix_under_slurm",
                      {"OMPI_COMM_WORLD_RANK=1", "OMPI_COMM_WORLD_SIZE=3", "PMIX_RANK=1",
                       "SLURM_PROCID=0", "SLURM_NTASKS=1"},
                      "part 2/3"},
        launcher_case{"mpich_under_slurm",
                      {"SLURM_PROCID=0", "SLURM_NTASKS=1", "PMI_RANK=1", "PMI_SIZE=2"},
                      "part 2/2"},
        launcher_case{
            "open_mpi_before_mpich",
            {"PMI_RANK=0", "PMI_SIZE=2", "OMPI_COMM_WORLD_RANK=2", "OMPI_COMM_WORLD_SIZE=4"},
            "part 3/4"},
        launcher_case{
            "slurm_in_a_kubernetes_job",
            {"JOB_COMPLETION_INDEX=0", "WENJIAN_PARTS=3", "SLURM_PROCID=1", "SLURM_NTASKS=2"},
            "part 2/2"},
        launcher_case{"mpich_in_a_kubernetes_job",
                      {"JOB_COMPLETION_INDEX=4", "PMI_RANK=0", "PMI_SIZE=3"},
                      "part 1/3"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gongjv

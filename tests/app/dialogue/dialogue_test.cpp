// The whole program, byte for byte: answers piped in, the dialogue and the tree checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gongjv>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "answer_cases.h"
#include "run_program.h"
#include "support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef __linux__
#include "small_file_system.h"
#endif

namespace gongjv {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using testing::tree;

#ifdef _WIN32
// GBK bytes, and the C runtime's text mode puts a carriage return before every line end.
const std::string line_end = "\r\n";
const std::string questions[] = {
    "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xB6\xD1\xB5\xFE\xB5\xC4\xB2\xE3\xCA\xFD",
    "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xCA\xE4\xB3\xF6\xB5\xC4\xCE\xC4\xBC\xFE"
    "\xB5\xC4\xCA\xFD\xC1\xBF",
    "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xCA\xE4\xB3\xF6\xB5\xC4\xCE\xBB\xD6\xC3"};
const std::string working = "\xC9\xFA\xB3\xC9\xD6\xD0...";
const std::string done = "\xC9\xFA\xB3\xC9\xB3\xC9\xB9\xA6";
const std::string failed = "\xC9\xFA\xB3\xC9\xCA\xA7\xB0\xDC";

std::string wenjian_program() {
  char own[MAX_PATH];
  GetModuleFileNameA(nullptr, own, MAX_PATH);
  return (std::filesystem::path(own).parent_path().parent_path() / "app" / "wenjian.exe").string();
}
#else
const std::string line_end = "\n";
const std::string questions[] = {"请输入你想要堆叠的层数", "请输入你想要输出的文件的数量",
                                 "请输入你想要输出的位置"};
const std::string working = "生成中...";
const std::string done = "生成成功";
const std::string failed = "生成失败";

std::string wenjian_program() {
  return GONGJV_BINARY_DIR "/app/wenjian";
}
#endif

// The first count questions, each with its cue.
std::string asked(int count) {
  std::string text;
  for (int question = 0; question < count; ++question) {
    text += questions[question] + line_end + ">>";
  }
  return text;
}

const std::string finished = asked(3) + working + line_end + done;

// Under Wine the command processor has no mode command and says so; the program itself must
// say nothing.
void expect_no_complaint(const std::string& err) {
#ifdef _WIN32
  EXPECT_THAT(err, Not(HasSubstr("wenjian")));
#else
  EXPECT_THAT(err, IsEmpty());
#endif
}

// The program's own complaint: exactly one line on standard error, short, with every control
// character escaped. Under Wine, lines of the command processor may stand beside it.
std::string complaint(const std::string& err) {
  std::vector<std::string> own;
  for (std::size_t start = 0; start < err.size();) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(start, 9, "wenjian: ") == 0) own.push_back(err.substr(start, end - start));
    start = end;
  }
  EXPECT_THAT(own, SizeIs(1)) << err;
  if (own.size() != 1) return {};
  EXPECT_THAT(own[0], EndsWith(line_end));
  const std::string line = own[0].substr(0, own[0].size() - line_end.size());
  EXPECT_LE(line.size(), 200u) << line.substr(0, 300);
  for (char c : line) {
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << line;
  }
  return line;
}

// text with '/' turned into the platform's separator.
std::string native(std::string text) {
  for (char& c : text) {
    if (c == '/') c = path_separator;
  }
  return text;
}

class dialogue_test : public ::testing::Test {
 protected:
  testing::program_run run(const std::string& input, const testing::output_to& output = {}) {
    return testing::run_program(wenjian_program(), temp_.at(), input, output);
  }
  testing::temp_folder temp_;
};

using testing::example;
using testing::refused_case;
using testing::tree_case;

class dialogue_tree_test : public dialogue_test, public ::testing::WithParamInterface<tree_case> {};

TEST_P(dialogue_tree_test, builds_exactly_the_tree) {
  const auto& param = GetParam();
  const auto result = run(param.numbers + temp_.at(param.location) + param.after);
  EXPECT_EQ(result.out, finished);
  expect_no_complaint(result.err);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(temp_.contents(), param.made);
}

INSTANTIATE_TEST_SUITE_P(answers, dialogue_tree_test, ::testing::ValuesIn(testing::tree_answers),
                         [](const auto& info) { return std::string(info.param.name); });

// count blanks, pattern over and over.
std::string blanks(std::size_t count, std::string_view pattern) {
  std::string text;
  while (text.size() < count) text += pattern;
  return text.substr(0, count);
}

INSTANTIATE_TEST_SUITE_P(
    typed, dialogue_tree_test,
    ::testing::Values(tree_case{"a_blank_ends_the_location", "1\n1\n", "my dir/", "\n", {"myw1/"}},
                      // As many blanks before each answer as an answer may be long.
                      tree_case{"the_most_blanks_before_every_answer",
                                blanks(1 << 16, "\n") + "1" + blanks(1 << 16, " \t") + "1" +
                                    blanks(1 << 16, "\r\n"),
                                "",
                                "",
                                {"w1/"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers that are refused where they are given: the questions up to that one, one line naming
// the question and the answer, nothing made, status 1.
class dialogue_refused_test : public dialogue_test,
                              public ::testing::WithParamInterface<refused_case> {};

TEST_P(dialogue_refused_test, names_the_answer_and_makes_nothing) {
  const auto& param = GetParam();
  const auto result = run(param.input);
  EXPECT_EQ(result.out, asked(param.questions_asked));
  EXPECT_THAT(complaint(result.err),
              ::testing::StartsWith("wenjian: cannot read " + param.complaint));
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(temp_.contents(), IsEmpty());
}

using testing::folders;
using testing::layers;
using testing::location;
const std::string ones(1 << 20, '1');
const std::string shortened_ones = '"' + std::string(30, '1') + "..." + std::string(30, '1') + '"';
const std::string too_many_blanks = "more than 65536 blanks came before it";

INSTANTIATE_TEST_SUITE_P(answers, dialogue_refused_test,
                         ::testing::ValuesIn(testing::refused_answers),
                         [](const auto& info) { return std::string(info.param.name); });

// Answers that only typing can give: input that ends, more or fewer words, a NUL byte, a
// megabyte, endless blanks.
INSTANTIATE_TEST_SUITE_P(
    typed, dialogue_refused_test,
    ::testing::Values(
        refused_case{"no_input", "", 1, layers + "the input ended"},
        refused_case{"letters", "abc\n", 1, layers + "\"abc\" is not a whole number"},
        refused_case{"a_lone_minus", "1\n-\n", 2, folders + "\"-\" is not a whole number"},
        refused_case{"layers_beyond_int", "2147483648\n", 1,
                     layers + "\"2147483648\" is out of range"},
        refused_case{"input_ends_before_the_folders", "1\n", 2, folders + "the input ended"},
        refused_case{"input_ends_before_the_location", "2\n3\n", 3, location + "the input ended"},
        refused_case{"a_nul_byte_in_the_location", std::string("1 2 a\0b/", 8), 3,
                     location + "\"a\\x00b/\": the path holds a NUL byte"},
        refused_case{"a_megabyte_of_digits", "2 " + ones + " o/", 2,
                     folders + shortened_ones + " is too long"},
        refused_case{"a_megabyte_of_location", "2 3 " + ones, 3,
                     location + shortened_ones + " is too long"},
        refused_case{"endless_line_ends_before_the_first_answer", blanks(1 << 20, "\n"), 1,
                     layers + too_many_blanks},
        refused_case{"endless_spaces_and_tabs_between_answers", "2" + blanks(1 << 20, " \t"), 2,
                     folders + too_many_blanks},
        refused_case{"one_blank_too_many_before_the_location", "2 3" + blanks((1 << 16) + 1, "\n"),
                     3, location + too_many_blanks}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    windows_paths, dialogue_refused_test,
    ::testing::Values(
        refused_case{"a_bar", "1 2 a|b\\", 3,
                     location + "\"a|b\\\": the path holds '|', which no Windows path may hold"},
        refused_case{"a_question_mark", "1 2 a?\\", 3, location + "\"a?\\\": the path holds '?'"},
        refused_case{"an_asterisk", "1 2 *\\", 3, location + "\"*\\\": the path holds '*'"},
        refused_case{"angle_brackets", "1 2 <a>\\", 3, location + "\"<a>\\\": the path holds '<'"},
        refused_case{"a_quote", "1 2 a\"b\\", 3, location + "\"a\"b\\\": the path holds '\"'"},
        refused_case{"a_colon_after_the_drive", "1 2 C:\\a:b\\", 3,
                     location + "\"C:\\a:b\\\": the path holds ':' other than after a drive"},
        refused_case{"a_control_character", "1 2 a\x1b\\", 3,
                     location + "\"a\\x1b\\\": the path holds a control character"}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

TEST_F(dialogue_test, an_existing_tree_keeps_its_files) {
  std::filesystem::create_directories(temp_.at("w1/w2"));
  temp_.write_file(temp_.at("w1/data"), "kept");
  temp_.write_file(temp_.at("w1/w2/more"), "also kept");
  const auto result = run("2 2 " + temp_.at());
  EXPECT_EQ(result.out, finished);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(temp_.contents(),
            (tree{"w1/", "w1/data", "w1/w1/", "w1/w2/", "w1/w2/more", "w2/", "w2/w1/", "w2/w2/"}));
  EXPECT_EQ(temp_.read_file(temp_.at("w1/data")), "kept");
  EXPECT_EQ(temp_.read_file(temp_.at("w1/w2/more")), "also kept");
}

// Folders that cannot be made: the walk stops at the first, names it (or the file in its way)
// with the system's reason, and says 生成失败. A file in the way stops every user, root included.
struct failure_case {
  const char* name;
  std::string file;     // made first, below the temporary folder
  std::string answers;  // the location relative to the temporary folder, '/' for the separator
  std::string named;    // how the line names the folder that could not be made
};

class dialogue_failure_test : public dialogue_test,
                              public ::testing::WithParamInterface<failure_case> {};

TEST_P(dialogue_failure_test, names_where_it_stopped) {
  const auto& param = GetParam();
  if (!param.file.empty()) temp_.write_file(temp_.at(param.file), "not a folder");
  const auto before = temp_.contents();
  const auto result = run(native(param.answers));
  EXPECT_EQ(result.out, asked(3) + working + line_end + failed);
  EXPECT_THAT(complaint(result.err),
              ::testing::StartsWith("wenjian: cannot make " + native(param.named) + ": "));
  EXPECT_EQ(result.status, 1);
  if (!param.file.empty()) {
    EXPECT_EQ(temp_.read_file(temp_.at(param.file)), "not a folder");
  }
}

const std::string long_name(60000, 'a');

INSTANTIATE_TEST_SUITE_P(
    answers, dialogue_failure_test,
    ::testing::Values(
        failure_case{"a_file_below_the_location", "plain", "1 2 plain/sub/", "plain"},
        failure_case{"a_file_named_like_a_folder_of_the_tree", "w2", "1 3 ./", "./w2"},
        failure_case{"a_file_named_like_a_folder_above_the_bottom", "w1", "3 2 ./", "./w1"},
        failure_case{"a_60_kb_location", "", "1 2 " + long_name + "/",
                     std::string(30, 'a') + "..." + std::string(29, 'a') + "/"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Windows takes no control character in a path; see the refused answers.
INSTANTIATE_TEST_SUITE_P(terminal_paths, dialogue_failure_test,
                         ::testing::Values(failure_case{"control_characters_in_the_way", "f\x1b[2J",
                                                        "1 2 f\x1b[2J/sub/", "f\\x1b[2J"}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

#ifndef _WIN32
TEST_F(dialogue_test, a_read_only_location_fails_the_run) {
  if (!temp_.make_read_only_folder("ro")) GTEST_SKIP() << "no read-only folder can be had here";
  const auto result = run("1 2 ro/");
  EXPECT_EQ(result.out, asked(3) + working + line_end + failed);
  EXPECT_EQ(complaint(result.err), std::string("wenjian: cannot make ro/w1/: ") +
                                       std::strerror(::geteuid() == 0 ? EPERM : EACCES));
  EXPECT_EQ(result.status, 1);
}

// Standard output that takes no bytes: the first question fails, which is said on standard
// error, and nothing is made.
struct output_case {
  const char* name;
  testing::output_to output;
  int error;
};

class dialogue_output_test : public dialogue_test,
                             public ::testing::WithParamInterface<output_case> {};

TEST_P(dialogue_output_test, a_failed_write_ends_the_run) {
  const auto result = run("1 2 o/", GetParam().output);
  EXPECT_EQ(complaint(result.err), std::string("wenjian: cannot write standard output: ") +
                                       std::strerror(GetParam().error));
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(temp_.contents(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    outputs, dialogue_output_test,
    ::testing::Values(output_case{"a_full_device", {"/dev/full", O_WRONLY}, ENOSPC},
                      output_case{"closed", {{}, 0, true}, EBADF},
                      // What a closed descriptor becomes once it is opened on the null device.
                      output_case{"the_null_device_for_reading", {"/dev/null", O_RDONLY}, EBADF}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// Deeper than the longest path Linux takes (4,096 bytes).
TEST_F(dialogue_test, a_very_deep_tree_ends_cleanly) {
  const auto result = run("1400 1 " + temp_.at());
  ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status;
  EXPECT_EQ(result.out, asked(3) + working + line_end + (result.status == 0 ? done : failed));
  if (result.status == 1) {
    EXPECT_THAT(complaint(result.err), HasSubstr("wenjian: cannot make "));
  }
#ifndef _WIN32
  // Beyond the longest path, which the folder's own clean-up cannot reach.
  EXPECT_EQ(std::system(("rm -rf " + temp_.at("w1")).c_str()), 0);
#endif
}

#ifdef __linux__
// A file system of 200 inodes made for the test, at mnt below the temporary folder, in which
// the program runs: 199 are free, the root folder holds one.
class dialogue_capacity_test : public dialogue_test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(temp_.at("mnt"));
    small_ = std::make_unique<testing::small_file_system>(temp_.at("mnt"), 200, "4m");
    if (!small_->mounted()) GTEST_SKIP() << "a file system can be mounted only as root";
    ASSERT_EQ(small_->free_inodes(), 199u);
  }
  void TearDown() override { small_.reset(); }
  std::unique_ptr<testing::small_file_system> small_;
};

TEST_F(dialogue_capacity_test, a_run_over_a_complete_tree_needs_no_room) {
  ASSERT_EQ(run("2 13 mnt/t/").out, finished);
  EXPECT_EQ(small_->free_inodes(), 199u - 183);
  EXPECT_THAT(temp_.contents(), SizeIs(1 + 183));
  const auto again = run("2 13 mnt/t/");
  EXPECT_EQ(again.out, finished);
  expect_no_complaint(again.err);
  EXPECT_EQ(again.status, 0);
  EXPECT_THAT(temp_.contents(), SizeIs(1 + 183));
}

// A tree that is partly there needs room for the rest only: exactly that room is enough, one
// folder less is refused.
TEST_F(dialogue_capacity_test, a_partial_tree_needs_room_for_the_rest_only) {
  ASSERT_EQ(run("2 13 mnt/t/").out, finished);
  std::filesystem::remove_all(temp_.at("mnt/t/w13"));  // 14 folders
  for (int filler = 0; small_->free_inodes() > 14; ++filler) {
    std::filesystem::create_directory(temp_.at("mnt/filler" + std::to_string(filler)));
  }
  const auto fits = run("2 13 mnt/t/");
  EXPECT_EQ(fits.out, finished);
  EXPECT_EQ(fits.status, 0);
  EXPECT_EQ(small_->free_inodes(), 0u);

  std::filesystem::remove_all(temp_.at("mnt/t/w13"));
  std::filesystem::create_directory(temp_.at("mnt/one_more"));
  const auto refused = run("2 13 mnt/t/");
  EXPECT_EQ(complaint(refused.err),
            "wenjian: the tree needs 182 folders, more than 13 of them new, but the file system "
            "has room for 13 more");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(small_->free_inodes(), 13u);
}

// Before anything is made, on the file system where the first new folder would go.
struct capacity_case {
  const char* name;
  std::string answers;
  std::size_t made;       // new entries below the temporary folder; 0 when refused
  std::string complaint;  // when refused
};

class dialogue_capacity_table_test : public dialogue_capacity_test,
                                     public ::testing::WithParamInterface<capacity_case> {};

TEST_P(dialogue_capacity_table_test, refuses_a_tree_before_anything_is_made) {
  const auto& param = GetParam();
  const auto before = temp_.contents();
  const auto result = run(param.answers);
  if (param.made > 0) {
    EXPECT_EQ(result.out, finished);
    expect_no_complaint(result.err);
    EXPECT_EQ(result.status, 0);
  } else {
    EXPECT_EQ(result.out, asked(3));
    EXPECT_EQ(complaint(result.err), "wenjian: " + param.complaint);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(small_->free_inodes(), 199u);
  }
  EXPECT_EQ(temp_.contents().size(), before.size() + param.made);
}

INSTANTIATE_TEST_SUITE_P(
    trees, dialogue_capacity_table_test,
    ::testing::Values(
        capacity_case{"fits_to_the_last_inode", "1 199 mnt/", 199, {}},
        capacity_case{"one_too_many", "1 200 mnt/", 0,
                      "the tree needs 200 folders, more than 199 of them new, but the file "
                      "system has room for 199 more"},
        capacity_case{"the_location_s_own_folders_fit", "1 197 mnt/a/b/", 199, {}},
        capacity_case{"the_location_s_own_folders_count", "1 198 mnt/a/b/", 0,
                      "the tree needs 200 folders, more than 199 of them new, but the file "
                      "system has room for 199 more"},
        capacity_case{"the_location_alone", "0 5 mnt/a/b/c", 3, {}},
        // Without a trailing separator the first level lies beside the location: beside the
        // mount point lies the temporary folder's file system, which has room.
        capacity_case{"beside_the_mount_point", "1 300 mnt", 300, {}},
        capacity_case{"inside_the_mount_point", "1 300 mnt/", 0,
                      "the tree needs 300 folders, more than 199 of them new, but the file "
                      "system has room for 199 more"},
        capacity_case{"beside_a_location_inside_it", "1 300 mnt/x", 0,
                      "the tree needs 300 folders, more than 199 of them new, but the file "
                      "system has room for 199 more"},
        capacity_case{"past_64_bits", "64 2 mnt/", 0,
                      "the tree needs more than 18446744073709551615 folders, more than 199 of "
                      "them new, but the file system has room for 199 more"}),
    [](const auto& info) { return std::string(info.param.name); });

// The last line cannot be written once the tree is made: that is said, the status is 1, and the
// folders stay. Standard output is a file that has just the room for the lines before it.
TEST_F(dialogue_test, a_last_line_that_cannot_be_written_leaves_the_tree) {
  std::filesystem::create_directory(temp_.at("out"));
  testing::small_file_system one_page(temp_.at("out"), 10, "4k");
  if (!one_page.mounted()) GTEST_SKIP() << "a file system can be mounted only as root";
  const std::string before_last = asked(3) + working + line_end;
  temp_.write_file(temp_.at("out/stdout"), std::string(4096 - before_last.size(), '.'));
  const auto result = run("2 3 tree/", {temp_.at("out/stdout"), O_WRONLY | O_APPEND});
  EXPECT_EQ(complaint(result.err),
            std::string("wenjian: cannot write standard output: ") + std::strerror(ENOSPC));
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(temp_.read_file(temp_.at("out/stdout")), EndsWith(before_last));
  tree made = temp_.contents();
  made.erase("out/");
  made.erase("out/stdout");
  tree expected;
  for (const auto& folder : example) expected.insert("tree/" + folder);
  expected.insert("tree/");
  EXPECT_EQ(made, expected);
}
#endif

}  // namespace
}  // namespace gongjv

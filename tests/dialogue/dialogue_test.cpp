// The whole program, byte for byte: answers piped in, the dialogue and the tree checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gongjv>
#include <set>
#include <string>

#include "run_program.h"
#include "support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace gongjv {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using tree = std::set<std::string>;

#ifdef _WIN32
// GBK bytes, and the C runtime's text mode puts a carriage return before every line end.
const std::string line_end = "\r\n";
// asked() takes these by index, so they must stand in the order in which the program asks them.
const std::string questions[] = {
    "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xB6\xD1\xB5\xFE\xB5\xC4\xB2\xE3\xCA\xFD",
    "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xCA\xE4\xB3\xF6\xB5\xC4\xCE\xC4\xBC\xFE"
    "\xB5\xC4\xCA\xFD\xC1\xBF",
    "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xCA\xE4\xB3\xF6\xB5\xC4\xCE\xBB\xD6\xC3"};
const std::string working = "\xC9\xFA\xB3\xC9\xD6\xD0...";
const std::string done = "\xC9\xFA\xB3\xC9\xB3\xC9\xB9\xA6";
const std::string failed = "\xC9\xFA\xB3\xC9\xCA\xA7\xB0\xDC";

// The test binary's own path leads to the program: the first parent_path drops the file name, the
// second the folder it lies in. A test at build/dialogue/t.exe therefore runs
// build/app/wenjian.exe.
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
  // count must not exceed the three questions. The answers come through a pipe and are not echoed,
  // so each question follows directly on the cue before it: asked(2) is question, line end, ">>",
  // question, line end, ">>".
  std::string text;
  for (int question = 0; question < count; ++question) {
    text += questions[question] + line_end + ">>";
  }
  return text;
}

// Built from the constants above during start-up, so it must stay below them. The tests compare
// for equality, so even one more line end after done fails them.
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

// In this namespace a bare testing:: means gongjv::testing, so googletest's own names need the
// leading colons.
class dialogue_test : public ::testing::Test {
 protected:
  testing::program_run run(const std::string& input) {
    // The program runs inside the temporary folder, so anything it made from a relative location
    // such as "x/" would show up in contents().
    return testing::run_program(wenjian_program(), temp_.at(), input);
  }
  testing::temp_folder temp_;
};

struct tree_case {
  const char* name;
  std::string numbers;   // the answers before the location
  std::string location;  // below the temporary folder, '/' for the separator
  std::string after;     // what follows the location
  tree made;
};

class dialogue_tree_test : public dialogue_test, public ::testing::WithParamInterface<tree_case> {};

TEST_P(dialogue_tree_test, builds_exactly_the_tree) {
  const auto& param = GetParam();
  const auto result = run(param.numbers + temp_.at(param.location) + param.after);
  EXPECT_EQ(result.out, finished);
  expect_no_complaint(result.err);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(temp_.contents(), param.made);
}

// Two layers of three folders: 3 on the first level and 3 * 3 below them, 12 in all.
const tree example = {"w1/",    "w1/w1/", "w1/w2/", "w1/w3/", "w2/",    "w2/w1/",
                      "w2/w2/", "w2/w3/", "w3/",    "w3/w1/", "w3/w2/", "w3/w3/"};

// Blanks and line ends both separate answers, and the end of the input can close the last one. The
// location is put straight before the folder name: "out" gives outw1/, and "my dir/" is read as
// "my", giving myw1/. Zero layers still make the location with its missing levels, whereas zero or
// negative folders in two layers make nothing.
INSTANTIATE_TEST_SUITE_P(
    answers, dialogue_tree_test,
    ::testing::Values(
        tree_case{"example", "2\n3\n", "", "\n", example},
        tree_case{"on_one_line", "2 3 ", "", "", example},
        tree_case{
            "zero_layers_make_the_location", "0\n5\n", "new/deeper", "\n", {"new/", "new/deeper/"}},
        tree_case{"zero_folders_make_nothing", "2\n0\n", "", "\n", {}},
        tree_case{"negative_folders_make_nothing", "2\n-3\n", "", "\n", {}},
        tree_case{"no_trailing_separator_puts_the_first_level_beside",
                  "1\n2\n",
                  "out",
                  "\n",
                  {"outw1/", "outw2/"}},
        tree_case{"twelve_folders",
                  "1\n12\n",
                  "",
                  "\n",
                  {"w1/", "w2/", "w3/", "w4/", "w5/", "w6/", "w7/", "w8/", "w9/", "w10/", "w11/",
                   "w12/"}},
        tree_case{"a_blank_ends_the_location", "1\n1\n", "my dir/", "\n", {"myw1/"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct unreadable_case {
  const char* name;
  std::string input;
  int questions_asked;
  // Matched as a substring after "cannot read ", so a case may give only the start of the message.
  std::string complaint;
};

class dialogue_unreadable_test : public dialogue_test,
                                 public ::testing::WithParamInterface<unreadable_case> {};

TEST_P(dialogue_unreadable_test, names_the_answer_and_makes_nothing) {
  const auto& param = GetParam();
  const auto result = run(param.input);
  // Equality also shows that working was not printed: the run stopped while it was still asking.
  EXPECT_EQ(result.out, asked(param.questions_asked));
  EXPECT_THAT(result.err, HasSubstr("wenjian: cannot read " + param.complaint));
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(temp_.contents(), IsEmpty());
}

// 2147483648 is one above the maximum of a 32-bit int, -2147483649 one below its minimum. In "2x"
// the 2 is accepted as the number of layers and the x left over becomes the second answer, so two
// questions appear. A negative number of layers is refused, unlike a negative number of folders.
INSTANTIATE_TEST_SUITE_P(
    answers, dialogue_unreadable_test,
    ::testing::Values(
        unreadable_case{"no_input", "", 1, "the number of layers: the input ended"},
        unreadable_case{"letters", "abc\n", 1, "the number of layers: \"abc\" is not a whole"},
        unreadable_case{"negative_layers", "-1\n2\nx/\n", 1, "the number of layers: \"-1\" is neg"},
        unreadable_case{"layers_beyond_int", "2147483648\n", 1,
                        "the number of layers: \"2147483648\" is out of range"},
        unreadable_case{"number_then_letters", "2x\n", 2,
                        "the number of folders in each folder: \"x\" is not a whole number"},
        unreadable_case{"a_lone_sign", "1\n-\n", 2,
                        "the number of folders in each folder: \"-\" is not a whole number"},
        unreadable_case{"folders_below_int", "1 -2147483649 x/", 2,
                        "the number of folders in each folder: \"-2147483649\" is out of range"},
        unreadable_case{"input_ends_before_the_folders", "1\n", 2,
                        "the number of folders in each folder: the input ended"},
        unreadable_case{"input_ends_before_the_location", "2\n3\n", 3,
                        "the location: the input ended"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(dialogue_test, an_existing_tree_keeps_its_files) {
  std::filesystem::create_directories(temp_.at("w1/w2"));
  temp_.write_file(temp_.at("w1/data"), "kept");
  temp_.write_file(temp_.at("w1/w2/more"), "also kept");
  const auto result = run("2 2 " + temp_.at());
  EXPECT_EQ(result.out, finished);
  EXPECT_EQ(result.status, 0);
  // Two layers of two folders are 2 + 4 = 6 folders, two of which were there before; with the two
  // files that makes 8 entries.
  EXPECT_EQ(temp_.contents(),
            (tree{"w1/", "w1/data", "w1/w1/", "w1/w2/", "w1/w2/more", "w2/", "w2/w1/", "w2/w2/"}));
  EXPECT_EQ(temp_.read_file(temp_.at("w1/data")), "kept");
  EXPECT_EQ(temp_.read_file(temp_.at("w1/w2/more")), "also kept");
}

// A file in the way stops every user, root included.
TEST_F(dialogue_test, a_folder_that_cannot_be_made_fails_the_run) {
  temp_.write_file(temp_.at("plain"), "not a folder");
  const auto result = run("1 2 " + temp_.at("plain/sub/"));
  EXPECT_EQ(result.out, asked(3) + working + line_end + failed);
  // The folder named is the first one of the tree, not the location plain/sub/ itself. The text
  // stops at the colon because the system's reason may differ between platforms.
  EXPECT_THAT(result.err, HasSubstr("wenjian: cannot make " + temp_.at("plain/sub/w1/") + ": "));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(temp_.contents(), tree{"plain"});
  EXPECT_EQ(temp_.read_file(temp_.at("plain")), "not a folder");
}

#ifndef _WIN32
TEST_F(dialogue_test, a_read_only_location_fails_the_run) {
  if (!temp_.make_read_only_folder("ro")) GTEST_SKIP() << "no read-only folder can be had here";
  const auto result = run("1 2 " + temp_.at("ro/"));
  EXPECT_EQ(result.out, asked(3) + working + line_end + failed);
  // The expected reason depends on the user: EPERM for root, EACCES for everyone else.
  EXPECT_THAT(result.err, HasSubstr("wenjian: cannot make " + temp_.at("ro/w1/") + ": " +
                                    std::strerror(::geteuid() == 0 ? EPERM : EACCES)));
  EXPECT_EQ(result.status, 1);
}
#endif

TEST_F(dialogue_test, a_very_deep_tree_ends_cleanly) {
  const auto result = run("20000 1 " + temp_.at());
  // Each "w1/" adds three characters, so the deepest path would exceed 60,000, and either outcome
  // is allowed. A run ended by a signal reports 128 plus its number on POSIX and fails here.
  ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status;
  EXPECT_EQ(result.out, asked(3) + working + line_end + (result.status == 0 ? done : failed));
  if (result.status == 1) {
    EXPECT_THAT(result.err, HasSubstr("wenjian: cannot make "));
  }
}

}  // namespace
}  // namespace gongjv

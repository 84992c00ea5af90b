// wenjian in each language its reader may have chosen, through the variables gettext reads: every
// output in exactly that language, in the locale's character set, and the dialogue's own texts
// byte for byte the same in all of them.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "fault_injection/programs.h"
#include "support/made_locales.h"

namespace gongjv::testing {
namespace {

// What a reader's language shows of each run, and what it never shows: the characters of the
// other Chinese script (層 and 层 alike are the layer of a tree).
struct language {
  std::string failure;  // the failing run's message
  std::string usage;    // the first line of --help
  std::string dry_run;  // the dry run's lines up to the room it finds
  const char* other_script;
};
const language english{"wenjian: cannot make T: Not a directory\n",
                       "Usage: wenjian [options] LAYERS FOLDERS LOCATION\n",
                       "folders in the tree: 3\nalready there: 0\nto be made: 3\nroom: ", ""};
const language simplified{
    "wenjian: 无法创建 T：不是目录\n", "用法:   wenjian [选项] 层数 文件夹数 位置\n",
    "树中的文件夹：3\n已有：0\n要创建：3\n空间：", "層數資檔個執緒參選項說這為從們"};
const language traditional{
    "wenjian: 無法建立 T：不是目錄\n", "用法:   wenjian [選項] 層數 資料夾數 位置\n",
    "樹中的資料夾：3\n已有：0\n要建立：3\n空間：", "层数资档个执绪参选项说这为从们"};

struct reader {
  const char* name;
  std::vector<std::pair<const char*, const char*>> environment;
  const language* speaks;
  const char* character_set;  // of what the programs write
  friend void PrintTo(const reader& r, std::ostream* out) { *out << r.name; }
};

const reader readers[] = {
    {"en_US", {{"LANG", "en_US.UTF-8"}}, &english, "UTF-8"},
    {"zh_CN", {{"LANG", "zh_CN.UTF-8"}}, &simplified, "UTF-8"},
    {"zh_CN_GB18030", {{"LC_ALL", "zh_CN.GB18030"}}, &simplified, "GB18030"},
    {"zh_TW", {{"LANG", "zh_TW.UTF-8"}}, &traditional, "UTF-8"},
    {"zh_HK_messages",
     {{"LC_MESSAGES", "zh_HK.UTF-8"}, {"LANG", "en_US.UTF-8"}},
     &traditional,
     "UTF-8"},
    {"C", {{"LANG", "C"}}, &english, "UTF-8"},
    {"fr_FR", {{"LANG", "fr_FR.UTF-8"}}, &english, "UTF-8"},
    {"LANGUAGE_en_over_zh_CN", {{"LANGUAGE", "en"}, {"LANG", "zh_CN.UTF-8"}}, &english, "UTF-8"},
    {"LANGUAGE_zh_TW_over_en_US",
     {{"LANGUAGE", "fr:zh_TW:zh_CN"}, {"LANG", "en_US.UTF-8"}},
     &traditional,
     "UTF-8"},
    // As gettext has it: the C locale is English whatever LANGUAGE asks.
    {"LANGUAGE_zh_CN_in_C", {{"LANGUAGE", "zh_CN"}, {"LANG", "C"}}, &english, "UTF-8"},
};

// The dialogue's own texts, the same in every language.
const std::string dialogue =
    "请输入你想要堆叠的层数\n>>请输入你想要输出的文件的数量\n>>请输入你想要输出的位置\n>>"
    "生成中...\n生成失败";

std::string as_utf8(const std::string& bytes, const char* character_set) {
  if (std::string(character_set) == "UTF-8") return bytes;
  iconv_t converter = iconv_open("UTF-8", character_set);
  std::string in = bytes, out(bytes.size() * 2 + 16, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t left = in.size(), room = out.size();
  const bool whole = iconv(converter, &from, &left, &to, &room) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  EXPECT_TRUE(whole) << "not " << character_set << ": " << bytes;
  out.resize(out.size() - room);
  return out;
}

// The first word of English prose in a Chinese text: four letters or more, not part of an
// option, a variable or a program's name; empty when there is none.
std::string english_prose(const std::string& text) {
  static const std::regex word("(^|[^-A-Za-z0-9_/.])([a-z]{4,})(?![A-Za-z0-9_])");
  static const std::regex names("wenjian|launcher|srun|sha256sum|inode");
  for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
    if (!std::regex_match((*it)[2].str(), names)) return (*it)[2].str();
  }
  return {};
}

class wenjian_in_languages : public programs_in_a_folder,
                             public ::testing::WithParamInterface<reader> {
 protected:
  static void SetUpTestSuite() { make_locales(); }

  void SetUp() override {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"}) {
      saved_.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
      ::unsetenv(name);
    }
    for (const auto& [name, value] : GetParam().environment) ::setenv(name, value, 1);
    ::setenv("LOCPATH", made_locales.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    ::unsetenv("LOCPATH");
  }

  // Standard output and error of a run, as UTF-8.
  std::pair<std::string, std::string> read(const finished& run) {
    const char* set = GetParam().character_set;
    return {as_utf8(run.standard_output, set), as_utf8(run.standard_error, set)};
  }

  // What a text in the reader's language may never hold.
  void expect_one_language(const std::string& text) {
    const language& speaks = *GetParam().speaks;
    if (&speaks == &english) {
      for (char c : text) ASSERT_GE(c, 0) << "not English: " << text;
      return;
    }
    EXPECT_EQ(english_prose(text), "") << text;
    for (std::size_t at = 0; speaks.other_script[at]; at += 3) {
      const std::string character(speaks.other_script + at, 3);
      EXPECT_EQ(text.find(character), std::string::npos) << character << " in " << text;
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_P(wenjian_in_languages, a_failing_run_keeps_the_dialogues_texts_and_says_why_in_one_language) {
  write("T", "a file where the tree should go");
  const auto run = this->run(wenjian_program, {}, {}, "2 2 T/\n");
  EXPECT_EQ(run.status, 1);
  const auto [output, error] = read(run);
  EXPECT_EQ(output, dialogue);
  EXPECT_EQ(error, GetParam().speaks->failure);
  if (std::string(GetParam().character_set) != "UTF-8") {
    EXPECT_NE(run.standard_error, error) << "written in UTF-8, not " << GetParam().character_set;
  }
}

TEST_P(wenjian_in_languages, help_and_usage_errors_come_in_one_language) {
  const auto help = this->run(wenjian_program, {"--help"});
  EXPECT_EQ(help.status, 0);
  const auto [text, nothing] = read(help);
  EXPECT_EQ(text.substr(0, GetParam().speaks->usage.size()), GetParam().speaks->usage);
  expect_one_language(text);
  EXPECT_EQ(nothing, "");

  const auto refused = this->run(wenjian_program, {"--jobs", "0", "1", "2", "d/"});
  EXPECT_EQ(refused.status, 2);
  const auto [none, complaint] = read(refused);
  EXPECT_EQ(none, "");
  EXPECT_NE(complaint.find(GetParam().speaks->usage), std::string::npos) << complaint;
  expect_one_language(complaint);
}

TEST_P(wenjian_in_languages, a_dry_run_counts_in_one_language) {
  const auto run = this->run(wenjian_program, {"--dry-run", "1", "2", "d/"});
  EXPECT_EQ(run.status, 0);
  const auto [output, error] = read(run);
  EXPECT_EQ(output.substr(0, GetParam().speaks->dry_run.size()), GetParam().speaks->dry_run);
  expect_one_language(output);
  EXPECT_EQ(error, "");
}

INSTANTIATE_TEST_SUITE_P(readers, wenjian_in_languages, ::testing::ValuesIn(readers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gongjv::testing

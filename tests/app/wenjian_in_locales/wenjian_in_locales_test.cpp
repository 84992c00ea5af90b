// wenjian's dialogue on a terminal of each locale a person may have: its text reaches the
// terminal in the locale's character set, a location typed there names the folder in the bytes
// typed, as mkdir would, and the replies a terminal sends while an answer is typed are never
// taken for the answer. The
// GB18030 and Latin-1 locales are made with localedef into the build, once for all the runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>

#include "support/made_locales.h"
#include "support/pty_child.h"
#include "support/temp_folder.h"

namespace gongjv::testing {
namespace {

namespace fs = std::filesystem;

// A terminal in one locale, and what it shows and sends for the same text.
struct terminal_locale {
  const char* lang;
  bool made;                  // one of locales_to_make, found through LOCPATH
  bool bytes_are_characters;  // one byte a character, so that 0x80-0x9F are C1 controls
  std::string done;           // 生成成功 as the terminal gets it
  std::string typed_name;     // a folder name as typed on the terminal, and so the name made
  std::string cannot_make;    // "cannot make" in the locale's language, as the terminal gets it
  friend void PrintTo(const terminal_locale& c, std::ostream* out) { *out << c.lang; }
};

const std::string done_utf8 = "\xe7\x94\x9f\xe6\x88\x90\xe6\x88\x90\xe5\x8a\x9f";
const std::string wenjian_utf8 = "\xe6\x96\x87\xe4\xbb\xb6";  // 文件

// What a terminal sends of itself when asked, or when a C1 control asks it: its identity, the
// cursor position, its status, a colour.
const std::string replies[] = {"\x1b[?64;1;2;6;9;15;18;21;22c", "\x1b[12;1R", "\x1b[0n",
                               "\x1b]11;rgb:ffff/ffff/dddd\x1b\\"};

class wenjian_in_locales : public ::testing::TestWithParam<terminal_locale> {
 protected:
  static void SetUpTestSuite() { make_locales(); }
};

// wenjian in the locale, in tree, its standard input the terminal and its output, messages
// included, the terminal or a pipe.
std::unique_ptr<pty_child> start_wenjian(const terminal_locale& locale, const temp_folder& tree,
                                         bool output_on_terminal) {
  return std::make_unique<pty_child>(
      24, 80,
      [&](child_link&) {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE", "LOCPATH"}) {
          unsetenv(name);
        }
        setenv("LANG", locale.lang, 1);
        setenv("TERM", "xterm-256color", 1);
        if (locale.made) setenv("LOCPATH", made_locales.c_str(), 1);
        if (chdir(tree.at().c_str()) != 0) std::_Exit(126);
        dup2(STDOUT_FILENO, STDERR_FILENO);
        const char* program = GONGJV_BINARY_DIR "/app/wenjian";
        execl(program, program, nullptr);
        std::_Exit(127);
      },
      output_on_terminal);
}

TEST_P(wenjian_in_locales, speaks_the_terminals_character_set_and_builds_the_tree) {
  const terminal_locale& locale = GetParam();
  temp_folder tree;
  const auto started = start_wenjian(locale, tree, true);
  pty_child& child = *started;
  // Each reply comes as an answer is typed.
  child.type(replies[0] + "2" + replies[1] + "\n");
  child.type(replies[2] + "3\n");
  child.type(replies[3] + locale.typed_name + "/\n");
  ASSERT_EQ(child.wait_exit(), 0) << child.output();

  const std::string& shown = child.output();
  // The text alone, without the attributes the terminal's description gives it.
  static const std::regex attributes("\x1b\\[[0-?]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x0f");
  const std::string text = std::regex_replace(shown, attributes, "");
  EXPECT_NE(text.find("\r\n" + locale.done + "\r\n"), std::string::npos) << shown;
  if (locale.bytes_are_characters) {
    EXPECT_TRUE(
        std::none_of(shown.begin(), shown.end(), [](char c) { return c >= '\x80' && c <= '\x9f'; }))
        << "a C1 control reached the terminal: " << shown;
  }
  const fs::path location = fs::path(tree.at()) / locale.typed_name;
  EXPECT_TRUE(fs::is_directory(location / "w3" / "w3"));
  EXPECT_FALSE(fs::exists(location / "w4"));
  EXPECT_FALSE(fs::exists(location / "w1" / "w1" / "w1"));
}

// The answers typed while wenjian waits for the terminal to tell its size, with that answer
// among them or with none, are the answers it reads.
TEST_P(wenjian_in_locales, keeps_what_is_typed_while_it_asks_the_terminals_size) {
  const terminal_locale& locale = GetParam();
  for (const std::string size_answer : {"", "\x1b[8;24;80t"}) {
    SCOPED_TRACE(size_answer.empty() ? "no answer" : "answered");
    temp_folder tree;
    const auto started = start_wenjian(locale, tree, true);
    started->wait_output("\x1b[18t");
    started->type("2" + size_answer + "\n3\n" + locale.typed_name + "/\n");
    ASSERT_EQ(started->wait_exit(), 0) << started->output();
    EXPECT_TRUE(fs::is_directory(fs::path(tree.at()) / locale.typed_name / "w3" / "w3"));
  }
}

// `wenjian | tee log` shows in the terminal what wenjian would have shown there.
TEST_P(wenjian_in_locales, writes_a_pipe_as_it_writes_the_terminal) {
  const terminal_locale& locale = GetParam();
  temp_folder tree;
  const auto started = start_wenjian(locale, tree, false);
  started->type("2 3 t/\n");
  ASSERT_EQ(started->wait_exit(), 0) << started->output();
  const std::string& piped = started->output();
  EXPECT_EQ(piped.substr(piped.size() - std::min(piped.size(), locale.done.size())), locale.done)
      << piped;
}

// A name in the locale's own bytes is named in a message as it is, where it was checked as if it
// were UTF-8 and shown as escapes (caf\xe9/); a byte that is a control there (0x85 in Latin-1)
// or starts no character still is.
TEST_P(wenjian_in_locales, names_a_path_in_the_locales_bytes_as_it_is) {
  const terminal_locale& locale = GetParam();
  temp_folder tree;
  for (const std::string& file : {locale.typed_name, std::string("x\x85")}) {
    std::ofstream(fs::path(tree.at()) / file) << "a file where a folder would go";
  }
  for (const auto& [typed, named] : {std::pair{locale.typed_name, locale.typed_name},
                                     std::pair{std::string("x\x85"), std::string("x\\x85")}}) {
    const auto started = start_wenjian(locale, tree, true);
    started->type("1 1 " + typed + "/\n");
    ASSERT_EQ(started->wait_exit(), 1) << started->output();
    EXPECT_NE(started->output().find("wenjian: " + locale.cannot_make + " " + named),
              std::string::npos)
        << started->output();
  }
}

INSTANTIATE_TEST_SUITE_P(
    each_locale, wenjian_in_locales,
    ::testing::Values(
        // In the C locale a terminal that does not answer the UTF-8 probe is
        // taken as UTF-8, as the terminals of ssh sessions and containers are.
        terminal_locale{"C.UTF-8", false, false, done_utf8, wenjian_utf8, "cannot make"},
        terminal_locale{"C", false, false, done_utf8, wenjian_utf8, "cannot make"},
        // 无法创建, as the Chinese reader's messages say it.
        terminal_locale{"zh_CN.GB18030", true, false, "\xc9\xfa\xb3\xc9\xb3\xc9\xb9\xa6",
                        "\xce\xc4\xbc\xfe", "\xce\xde\xb7\xa8\xb4\xb4\xbd\xa8"},
        terminal_locale{"en_US.ISO-8859-1", true, true, "????", "caf\xe9", "cannot make"}),
    [](const auto& info) {
      std::string name = info.param.lang;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

}  // namespace
}  // namespace gongjv::testing

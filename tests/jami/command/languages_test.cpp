// The jami command in the languages its readers choose: a wrong usage and --help in each of the
// locales people have, each in exactly one language, the expected one, in the locale's character
// set; the cipher's own Chinese words stay as they are in every language.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/made_locales.h"
#include "support/pty_child.h"
#include "support/temp_folder.h"

namespace gongjv::testing {
namespace {

enum class language { en, zh_CN, zh_TW };

struct locale_case {
  const char* variables;  // shell words NAME=value
  language expected;
  bool gb18030 = false;  // the locale's character set is GB18030, not UTF-8
  friend void PrintTo(const locale_case& c, std::ostream* out) { *out << c.variables; }
};

// The words that are typed, and the character named, as they are in every language.
const std::set<std::string> words_to_type = {"jami",   "encrypt", "decrypt",  "verify",
                                             "encode", "decode",  "selftest", "force",
                                             "help",   "version", "frob",     "DEL"};

// What one language says where the others say it in their own words.
struct language_words {
  std::string unknown_command;  // the first line of `jami frob`
  std::string help_start;
  std::string not_in_it;  // characters of the other Chinese, never in this language's text
};

const language_words& words_of(language l) {
  static const language_words en{"jami: unknown command: frob\n", "Usage: jami encrypt", ""};
  static const language_words zh_CN{"jami: 未知命令：frob\n", "用法:   jami encrypt",
                                    "輸檔終機時為這"};
  static const language_words zh_TW{"jami: 未知的命令：frob\n", "用法:   jami encrypt",
                                    "输终机时为这"};
  switch (l) {
    case language::zh_CN:
      return zh_CN;
    case language::zh_TW:
      return zh_TW;
    case language::en:
      break;
  }
  return en;
}

std::string utf8_from_gb18030(const std::string& bytes) {
  iconv_t convert = iconv_open("UTF-8", "GB18030");
  std::string text(bytes.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  char* out = text.data();
  std::size_t in_left = bytes.size(), out_left = text.size();
  const bool converted = iconv(convert, &in, &in_left, &out, &out_left) != std::size_t(-1);
  iconv_close(convert);
  EXPECT_TRUE(converted) << "not GB18030: " << bytes;
  text.resize(text.size() - out_left);
  return text;
}

class jami_in_languages : public ::testing::TestWithParam<locale_case> {
 protected:
  static void SetUpTestSuite() { make_locales(); }

  // jami's standard output and error with the arguments, in the case's environment, as text of
  // UTF-8; its exit status in status.
  std::string run(const std::string& arguments, int& status) {
    const locale_case& c = GetParam();
    const std::string command = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG LOCPATH='" +
                                made_locales.string() + "' " + c.variables +
                                " '" GONGJV_BINARY_DIR "/tools/jami' " + arguments + " >'" +
                                folder.at("out") + "' 2>&1 </dev/null";
    const int ended = std::system(command.c_str());
    status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
    const std::string bytes = temp_folder::read_file(folder.at("out"));
    if (!c.gb18030) return bytes;
    const std::string text = utf8_from_gb18030(bytes);
    EXPECT_NE(text, bytes) << "GB18030 bytes were expected: " << bytes;
    return text;
  }

  // Says where text holds words of another language than the case's.
  static void expect_one_language(const std::string& text) {
    const language expected = GetParam().expected;
    if (expected == language::en) {
      EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c > 0; })) << text;
      return;
    }
    static const std::regex english_word("[A-Za-z]{3,}");
    for (std::sregex_iterator word(text.begin(), text.end(), english_word), end; word != end;
         ++word) {
      EXPECT_TRUE(words_to_type.count(word->str())) << "English \"" << word->str() << "\" in\n"
                                                    << text;
    }
    for (const std::string& other : {std::string(words_of(expected).not_in_it)}) {
      for (std::size_t at = 0; at < other.size(); at += 3) {
        EXPECT_EQ(text.find(other.substr(at, 3)), std::string::npos)
            << "the other Chinese's " << other.substr(at, 3) << " in\n"
            << text;
      }
    }
  }

  temp_folder folder;
};

TEST_P(jami_in_languages, tells_a_wrong_usage_and_the_help_in_the_readers_language) {
  const language_words& expected = words_of(GetParam().expected);
  int status = 0;
  const std::string refused = run("frob", status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(refused.substr(0, expected.unknown_command.size()), expected.unknown_command)
      << refused;
  expect_one_language(refused);

  const std::string help = run("--help", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(help.substr(0, expected.help_start.size()), expected.help_start) << help;
  expect_one_language(help);
  // A wrong usage shows the same help after its line.
  EXPECT_EQ(refused.substr(expected.unknown_command.size()), help);
}

// The cipher's own report is the same words in every language.
TEST_P(jami_in_languages, keeps_the_self_tests_own_words) {
  int status = 0;
  const std::string report = run("selftest", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(report.substr(0, report.find('\n')), "=== 测试加密解密功能 ===");
  EXPECT_NE(report.find("测试6 - 长文本处理: 通过\n"), std::string::npos) << report;
}

// On a terminal of a GB18030 locale, as in a pipe: the refusal reaches it in its own bytes.
TEST(jami_on_a_gb18030_terminal, tells_a_wrong_usage_in_its_character_set) {
  make_locales();
  pty_child child(24, 80, [](child_link&) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE"}) unsetenv(name);
    setenv("LANG", "zh_CN.GB18030", 1);
    setenv("LOCPATH", made_locales.c_str(), 1);
    setenv("TERM", "xterm-256color", 1);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    const char* program = GONGJV_BINARY_DIR "/tools/jami";
    execl(program, program, "frob", nullptr);
  });
  EXPECT_EQ(child.wait_exit(), 2);
  const std::string shown = utf8_from_gb18030(child.terminal_output());
  EXPECT_EQ(shown.substr(0, shown.find('\n') + 1), "jami: 未知命令：frob\r\n") << shown;
  EXPECT_NE(shown.find("用法:   jami encrypt [--force] <输入> <输出>\r\n"), std::string::npos)
      << shown;
}

INSTANTIATE_TEST_SUITE_P(
    each_locale, jami_in_languages,
    ::testing::Values(locale_case{"LANG=en_US.UTF-8", language::en},
                      locale_case{"LC_ALL=zh_CN.UTF-8", language::zh_CN},
                      locale_case{"LANG=zh_CN.GB18030", language::zh_CN, true},
                      locale_case{"LANG=zh_TW.UTF-8", language::zh_TW},
                      locale_case{"LC_ALL=zh_HK.UTF-8", language::zh_TW},
                      locale_case{"LANG=C", language::en},
                      locale_case{"LANG=fr_FR.UTF-8", language::en},
                      locale_case{"LANG=zh_CN.UTF-8 LANGUAGE=en", language::en},
                      locale_case{"LANG=en_US.UTF-8 LANGUAGE=zh_TW:zh_CN", language::zh_TW},
                      locale_case{"LANG=zh_CN.UTF-8 LC_ALL=zh_TW.UTF-8", language::zh_TW}),
    [](const auto& info) {
      std::string name = info.param.variables;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

}  // namespace
}  // namespace gongjv::testing

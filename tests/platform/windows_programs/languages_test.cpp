// The programs in their reader's language on Windows: the user's interface language, or
// LANGUAGE, which a script sets to choose one. A message carries the system's reason, which
// Windows words in the user's language unless asked for another: the whole line is in one
// language. (Wine takes the interface language from the locale it was started in, once for all
// the processes it runs; a run under LANG=zh_CN.UTF-8 checks the Chinese user.)
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"
#include "support/windows_pipes.h"

namespace gongjv {
namespace {

using testing::built;
using testing::make_pipe;
using testing::pipe_ends;
using testing::read_all;

// This process's environment without the variables that choose a language, and then the given
// ones (NAME=value), as CreateProcessW takes it.
std::wstring environment_with(const std::vector<std::wstring>& variables) {
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry; entry += wcslen(entry) + 1) {
    const std::wstring_view name(entry, std::wstring_view(entry).find(L'='));
    if (name == L"LANG" || name == L"LANGUAGE" || name == L"LC_ALL" || name == L"LC_MESSAGES") {
      continue;
    }
    block.append(entry).push_back(L'\0');
  }
  FreeEnvironmentStringsW(own);
  for (const std::wstring& variable : variables) block.append(variable).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// What a program writes to standard error, a pipe, run with the arguments in the environment.
std::string standard_error_of(const std::string& program, const std::wstring& arguments,
                              const std::vector<std::wstring>& variables,
                              const std::string& folder) {
  pipe_ends error = make_pipe(true);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = error.child;
  startup.hStdError = error.child;
  const std::wstring wide_program = std::filesystem::path(program).wstring();
  std::wstring command = L"\"" + wide_program + L"\" " + arguments;
  std::wstring environment = environment_with(variables);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(wide_program.c_str(), command.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(),
                      std::filesystem::path(folder).wstring().c_str(), &startup, &process)) {
    ADD_FAILURE() << "cannot start " << program << ": " << GetLastError();
    CloseHandle(error.child);
    CloseHandle(error.ours);
    return {};
  }
  CloseHandle(error.child);
  std::string text = read_all(error.ours);
  WaitForSingleObject(process.hProcess, 20000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return text;
}

enum class language { en, zh_CN, zh_TW };

struct reader {
  std::vector<std::wstring> variables;
  language expected;
  friend void PrintTo(const reader& r, std::ostream* out) {
    for (const auto& v : r.variables) *out << std::filesystem::path(v).string() << ' ';
    if (r.variables.empty()) *out << "nothing set";
  }
};

// The first line of `jami verify missing`, up to the system's reason.
std::string cannot_read_missing(language l) {
  switch (l) {
    case language::zh_CN:
      return "jami: 无法读取 missing：";
    case language::zh_TW:
      return "jami: 無法讀取 missing：";
    case language::en:
      break;
  }
  return "jami: cannot read missing: ";
}

class programs_in_languages : public ::testing::TestWithParam<reader> {
 protected:
  testing::temp_folder folder_;
};

TEST_P(programs_in_languages, say_the_systems_reason_in_the_language_of_the_message) {
  const reader& r = GetParam();
  const std::string said =
      standard_error_of(built("tools/jami.exe"), L"verify missing", r.variables, folder_.at());
  const std::string start = cannot_read_missing(r.expected);
  ASSERT_EQ(said.substr(0, start.size()), start) << said;
  const std::string reason = said.substr(start.size());
  const bool ascii = std::all_of(reason.begin(), reason.end(), [](char c) { return c > 0; });
  if (r.expected == language::en) {
    EXPECT_TRUE(ascii) << "the reason is not in English: " << said;
  } else {
    EXPECT_FALSE(ascii) << "the reason is not in Chinese: " << said;
    // Simplified 文件 or Traditional 檔案, as the message is.
    EXPECT_NE(reason.find(r.expected == language::zh_CN ? "文件" : "檔案"), std::string::npos)
        << said;
  }
}

// wenjian's texts are GBK bytes in a pipe, as the program holds them: read back as UTF-8.
std::string from_gbk(const std::string& bytes) {
  const int count = static_cast<int>(bytes.size());
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(936, 0, bytes.data(), count, wide.data(), count)));
  const int wide_count = static_cast<int>(wide.size());
  std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_count,
                                                                nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_count, utf8.data(),
                      static_cast<int>(utf8.size()), nullptr, nullptr);
  return utf8;
}

// The start of wenjian's line for a file where the tree's first folder should be.
std::string cannot_make_t(language l) {
  switch (l) {
    case language::zh_CN:
      return "wenjian: 无法创建 T：";
    case language::zh_TW:
      return "wenjian: 無法建立 T：";
    case language::en:
      break;
  }
  return "wenjian: cannot make T: ";
}

TEST_P(programs_in_languages, wenjians_failing_run_is_in_one_language_to_its_last_character) {
  const reader& r = GetParam();
  testing::temp_folder::write_file(folder_.at("T"), "a file where the tree should go");
  const std::string said =
      from_gbk(standard_error_of(built("app/wenjian.exe"), L"2 2 T\\", r.variables, folder_.at()));
  const std::string start = cannot_make_t(r.expected);
  ASSERT_EQ(said.substr(0, start.size()), start) << said;
  const std::string reason = said.substr(start.size());
  const bool ascii = std::all_of(reason.begin(), reason.end(), [](char c) { return c > 0; });
  EXPECT_EQ(ascii, r.expected == language::en) << said;
  // The reason ends the line as strerror's do: no full stop, English or Chinese (。).
  EXPECT_FALSE(reason.ends_with(".\r\n") || reason.ends_with(".\n") ||
               reason.ends_with("\xe3\x80\x82\n") || reason.ends_with("\xe3\x80\x82\r\n"))
      << said;
}

// The language the programs take when nothing is set: the user's interface language.
language interface_language() {
  const LANGID user = GetUserDefaultUILanguage();
  if (PRIMARYLANGID(user) != LANG_CHINESE) return language::en;
  return SUBLANGID(user) == SUBLANG_CHINESE_SIMPLIFIED ||
                 SUBLANGID(user) == SUBLANG_CHINESE_SINGAPORE
             ? language::zh_CN
             : language::zh_TW;
}

INSTANTIATE_TEST_SUITE_P(each_reader, programs_in_languages,
                         ::testing::Values(reader{{}, interface_language()},
                                           reader{{L"LANGUAGE=en"}, language::en},
                                           reader{{L"LANGUAGE=zh_CN"}, language::zh_CN},
                                           reader{{L"LANGUAGE=zh_TW"}, language::zh_TW},
                                           reader{{L"LANGUAGE=zh_HK"}, language::zh_TW},
                                           reader{{L"LANGUAGE=fr:zh_TW"}, language::zh_TW}));

}  // namespace
}  // namespace gongjv

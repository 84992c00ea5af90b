// The real programs on Wine's console: the screen read back after they wrote to it, in the code
// pages people use; their bytes when redirected; the console as they leave it, also when Ctrl-C
// stops them in the middle of drawing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <gongjv>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "support/windows_pipes.h"

namespace gongjv {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using testing::make_pipe;
using testing::pipe_ends;
using testing::read_all;

std::string built(const std::string& relative) {
  char own[MAX_PATH];
  GetModuleFileNameA(nullptr, own, MAX_PATH);
  return (std::filesystem::path(own).parent_path().parent_path() / relative).string();
}

const std::string wenjian = built("app/wenjian.exe");
const std::string jami = built("tools/jami.exe");
const std::string drawing_loop = built("tests/drawing_loop.exe");

HANDLE console_output() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

HANDLE console_input() {
  return GetStdHandle(STD_INPUT_HANDLE);
}

// Standard input, output and error of a child: the console's own unless given.
struct standard_handles {
  HANDLE input = nullptr, output = nullptr, error = nullptr;
};

PROCESS_INFORMATION start(const std::string& program, const std::string& arguments,
                          const standard_handles& handles = {}, const std::string& folder = ".") {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles.input ? handles.input : console_input();
  startup.hStdOutput = handles.output ? handles.output : console_output();
  startup.hStdError = handles.error ? handles.error : GetStdHandle(STD_ERROR_HANDLE);
  std::string command = '"' + program + "\" " + arguments;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    ADD_FAILURE() << "cannot start " << program << ": " << GetLastError();
  }
  return process;
}

DWORD wait_for(const PROCESS_INFORMATION& process) {
  DWORD status = 0;
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0) << "still running";
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return status;
}

// The answers that build one folder, "t", in the folder the program runs in.
const std::string one_folder = "1\n1\nt\n";

// What a program writes to the console, run with answers on standard input.
void run_on_console(const std::string& program, const std::string& arguments,
                    const std::string& answers, const std::string& folder) {
  pipe_ends input = make_pipe(false);
  const auto process = start(program, arguments, {input.child, nullptr, nullptr}, folder);
  CloseHandle(input.child);
  DWORD written = 0;
  WriteFile(input.ours, answers.data(), static_cast<DWORD>(answers.size()), &written, nullptr);
  CloseHandle(input.ours);
  wait_for(process);
}

// A blank screen with the cursor at its top, so that only what comes next is read back.
void blank_screen() {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  GetConsoleScreenBufferInfo(console_output(), &screen);
  DWORD cells = static_cast<DWORD>(screen.dwSize.X) * screen.dwSize.Y, done = 0;
  FillConsoleOutputCharacterW(console_output(), L' ', cells, {0, 0}, &done);
  SetConsoleCursorPosition(console_output(), {0, 0});
}

// The characters the screen shows, read back as the console holds them.
std::wstring screen_text() {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  GetConsoleScreenBufferInfo(console_output(), &screen);
  std::wstring text(static_cast<std::size_t>(screen.dwSize.X) * screen.dwSize.Y, L' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(console_output(), text.data(), static_cast<DWORD>(text.size()),
                              {0, 0}, &read);
  text.resize(read);
  return text;
}

std::string narrow(const std::wstring& text) {
  std::string utf8(text.size() * 3, '\0');
  utf8.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                          static_cast<int>(utf8.size()), nullptr, nullptr)));
  return utf8;
}

class programs_on_the_console : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GetConsoleScreenBufferInfo(console_output(), &found_)) {
      GTEST_SKIP() << "standard output is not a console";
    }
    code_page_ = GetConsoleOutputCP();
  }
  void TearDown() override {
    if (code_page_) SetConsoleOutputCP(code_page_);
  }

  CONSOLE_SCREEN_BUFFER_INFO found_{};
  UINT code_page_ = 0;
  testing::temp_folder temp_;
};

TEST_F(programs_on_the_console, chinese_text_reads_right_in_every_code_page) {
  struct text_case {
    const char* name;
    const std::string& program;
    std::string arguments, answers;
    std::vector<std::string> shown;  // UTF-8, as the screen should read
  };
  const text_case cases[] = {
      {"wenjian's dialogue",
       wenjian,
       "",
       one_folder,
       {"请输入你想要堆叠的层数", "请输入你想要输出的文件的数量", "请输入你想要输出的位置",
        "生成中...", "生成成功"}},
      {"a jami message", jami, "encrypt missing out", "", {"无法打开输入文件: missing"}},
      {"jami's self-test",
       jami,
       "selftest",
       "",
       {"=== 测试加密解密功能 ===", "测试1 - 基本字符串: 通过", "测试6 - 长文本处理: 通过"}},
  };
  for (UINT code_page : {437u, 936u, 65001u}) {
    ASSERT_TRUE(SetConsoleOutputCP(code_page)) << code_page;
    for (const auto& [name, program, arguments, answers, shown] : cases) {
      SCOPED_TRACE(std::string(name) + " in code page " + std::to_string(code_page));
      testing::temp_folder folder;
      blank_screen();
      run_on_console(program, arguments, answers, folder.at());
      const std::string screen = narrow(screen_text());
      for (const auto& text : shown) EXPECT_THAT(screen, HasSubstr(text));
      EXPECT_EQ(GetConsoleOutputCP(), code_page) << "the program changed the code page";
    }
  }
}

TEST_F(programs_on_the_console, wenjian_leaves_the_colour_as_found_and_a_readable_title) {
  SetConsoleTextAttribute(console_output(), 0x1E);
  run_on_console(wenjian, "", one_folder, temp_.at());
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(console_output(), &after);
  EXPECT_EQ(after.wAttributes, 0x1E);
  SetConsoleTextAttribute(console_output(), found_.wAttributes);
  wchar_t title[16] = {};
  GetConsoleTitleW(title, 16);
  EXPECT_EQ(std::wstring(title), L"\u6587\u4EF6");  // 文件
}

// Redirected, the text is the bytes the program holds, whatever the console's code page.
TEST_F(programs_on_the_console, redirected_text_is_the_bytes_as_held) {
  struct bytes_case {
    const char* name;
    const std::string& program;
    std::string arguments, answers, output, error;
  };
  const bytes_case cases[] = {
      {"wenjian's dialogue (GBK, text mode line ends)", wenjian, "", one_folder,
       "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xB6\xD1\xB5\xFE\xB5\xC4\xB2\xE3\xCA\xFD"
       "\r\n>>"
       "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xCA\xE4\xB3\xF6\xB5\xC4\xCE\xC4\xBC\xFE"
       "\xB5\xC4\xCA\xFD\xC1\xBF\r\n>>"
       "\xC7\xEB\xCA\xE4\xC8\xEB\xC4\xE3\xCF\xEB\xD2\xAA\xCA\xE4\xB3\xF6\xB5\xC4\xCE\xBB\xD6\xC3"
       "\r\n>>\xC9\xFA\xB3\xC9\xD6\xD0...\r\n\xC9\xFA\xB3\xC9\xB3\xC9\xB9\xA6",
       ""},
      {"jami's self-test (UTF-8)", jami, "selftest", "",
       "=== 测试加密解密功能 ===\n测试1 - 基本字符串: 通过\n测试2 - canDecryptHex验证有效密文: "
       "通过\n"
       "测试3 - canDecryptHex检测无效密文: 通过\n测试4 - 检测篡改的密文: 通过\n"
       "测试5 - 空字符串处理: 通过\n测试6 - 长文本处理: 通过\n",
       ""},
      {"a jami message (UTF-8)", jami, "encrypt missing out", "", "",
       "无法打开输入文件: missing: "},
  };
  for (UINT code_page : {437u, 936u}) {
    ASSERT_TRUE(SetConsoleOutputCP(code_page));
    for (const auto& [name, program, arguments, answers, output, error] : cases) {
      SCOPED_TRACE(std::string(name) + " in code page " + std::to_string(code_page));
      testing::temp_folder folder;
      pipe_ends input = make_pipe(false), out = make_pipe(true), err = make_pipe(true);
      const auto process =
          start(program, arguments, {input.child, out.child, err.child}, folder.at());
      CloseHandle(input.child);
      CloseHandle(out.child);
      CloseHandle(err.child);
      DWORD written = 0;
      WriteFile(input.ours, answers.data(), static_cast<DWORD>(answers.size()), &written, nullptr);
      CloseHandle(input.ours);
      std::string error_text;
      std::thread error_reader([&, from = err.ours] { error_text = read_all(from); });
      EXPECT_EQ(read_all(out.ours), output);
      error_reader.join();
      // The message goes on with the system's reason, in its words.
      EXPECT_EQ(error_text.substr(0, error.size()), error);
      wait_for(process);
    }
  }
}

// What Ctrl-C must leave as it found it.
struct console_look {
  WORD attribute = 0;
  CONSOLE_CURSOR_INFO cursor{};
  DWORD input_mode = 0;
  bool operator==(const console_look& other) const {
    return attribute == other.attribute && cursor.dwSize == other.cursor.dwSize &&
           cursor.bVisible == other.cursor.bVisible && input_mode == other.input_mode;
  }
};

void PrintTo(const console_look& look, std::ostream* out) {
  *out << "attribute " << look.attribute << ", cursor " << look.cursor.dwSize
       << (look.cursor.bVisible ? " shown" : " hidden") << ", input mode " << look.input_mode;
}

console_look look() {
  console_look seen;
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  GetConsoleScreenBufferInfo(console_output(), &screen);
  seen.attribute = screen.wAttributes;
  GetConsoleCursorInfo(console_output(), &seen.cursor);
  GetConsoleMode(console_input(), &seen.input_mode);
  return seen;
}

// Ctrl-C reaches every process of the console; this one carries on.
BOOL WINAPI carry_on(DWORD event) {
  return event == CTRL_C_EVENT;
}

TEST_F(programs_on_the_console, ctrl_c_while_drawing_leaves_the_console_as_found) {
  DWORD mode = 0;
  if (!GetConsoleMode(console_input(), &mode)) GTEST_SKIP() << "standard input is not a console";
  ASSERT_TRUE(SetConsoleCtrlHandler(carry_on, TRUE));
  // Unlike anything the loop sets: a colour of its own, a tall cursor, Quick Edit on.
  SetConsoleTextAttribute(console_output(), 0x5B);
  const CONSOLE_CURSOR_INFO tall{60, TRUE};
  SetConsoleCursorInfo(console_output(), &tall);
  SetConsoleMode(console_input(), mode | ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS);
  const console_look as_found = look();

  // Ctrl-C only: Wine refuses to generate Ctrl-Break, and the library handles every console
  // event alike.
  constexpr int runs = 50;
  // Wine itself now and then loses a process that Ctrl-C is ending: its host side stops on a
  // heap assertion and the process never ends. Such a run says nothing of the library, and is
  // made again; a point that loses the process three times fails.
  constexpr int attempts = 3;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    for (int attempt = 1;; ++attempt) {
      const auto process = start(drawing_loop, "");
      // Once the loop has hidden the cursor it is drawing; then a little later each run, so
      // that the event falls at another point of a frame.
      for (int wait = 0; wait < 2000 && look().cursor.bVisible; ++wait) Sleep(5);
      Sleep(static_cast<DWORD>(run % 10) * 3);
      const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      EXPECT_TRUE(sent);
      if (!sent) TerminateProcess(process.hProcess, 1);
      if (attempt < attempts && WaitForSingleObject(process.hProcess, 20000) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 1);
        wait_for(process);
        SetConsoleTextAttribute(console_output(), as_found.attribute);
        SetConsoleCursorInfo(console_output(), &as_found.cursor);
        SetConsoleMode(console_input(), as_found.input_mode);
        continue;
      }
      // The loop never ends by itself. Windows ends it with STATUS_CONTROL_C_EXIT, Wine with 0;
      // anything else would be a crash.
      EXPECT_THAT(wait_for(process), AnyOf(STATUS_CONTROL_C_EXIT, 0u));
      EXPECT_EQ(look(), as_found);
      break;
    }
    if (::testing::Test::HasFailure()) break;
  }
  SetConsoleCtrlHandler(carry_on, FALSE);
  SetConsoleMode(console_input(), mode);
  SetConsoleTextAttribute(console_output(), found_.wAttributes);
}

}  // namespace
}  // namespace gongjv

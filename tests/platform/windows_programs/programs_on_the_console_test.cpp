// The real programs on Wine's console: the screen read back after they wrote to it, in the code
// pages people use; their bytes when redirected; the console as they leave it, also when Ctrl-C
// stops them in the middle of drawing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gongjv>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_folder.h"
#include "support/windows_pipes.h"

namespace gongjv {
namespace {

using ::testing::AnyOf;
using testing::built;
using ::testing::HasSubstr;
using testing::make_pipe;
using testing::pipe_ends;
using testing::read_all;

const std::string wenjian = built("app/wenjian.exe");
const std::string jami = built("tools/jami.exe");
const std::string drawing_loop = built("tests/drawing_loop.exe");
const std::string menu = built("examples/menu.exe");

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

std::wstring wide(const std::string& utf8) {
  std::wstring text(utf8.size(), L'\0');
  text.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          static_cast<int>(text.size()))));
  return text;
}

// The command line is handed over as UTF-16, as a shell does: names reach the program whatever
// the system's ANSI code page.
PROCESS_INFORMATION start(const std::string& program, const std::string& arguments,
                          const standard_handles& handles = {}, const std::string& folder = ".",
                          DWORD flags = 0) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles.input ? handles.input : console_input();
  startup.hStdOutput = handles.output ? handles.output : console_output();
  startup.hStdError = handles.error ? handles.error : GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command = wide('"' + program + "\" " + arguments);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(wide(program).c_str(), command.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      wide(folder).c_str(), &startup, &process)) {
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
std::wstring screen_text(HANDLE buffer = console_output()) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  GetConsoleScreenBufferInfo(buffer, &screen);
  std::wstring text(static_cast<std::size_t>(screen.dwSize.X) * screen.dwSize.Y, L' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(buffer, text.data(), static_cast<DWORD>(text.size()), {0, 0}, &read);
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

// The same, a row of the buffer each.
std::vector<std::string> screen_rows(HANDLE buffer) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  GetConsoleScreenBufferInfo(buffer, &screen);
  const std::wstring text = screen_text(buffer);
  const auto width = static_cast<std::size_t>(screen.dwSize.X);
  std::vector<std::string> rows;
  for (std::size_t start = 0; width && start < text.size(); start += width) {
    rows.push_back(narrow(text.substr(start, width)));
  }
  return rows;
}

std::wstring console_title() {
  wchar_t title[256] = {};
  GetConsoleTitleW(title, 256);
  return title;
}

bool typing_possible() {
  DWORD mode = 0;
  return GetConsoleMode(console_input(), &mode) != 0;
}

// Keys pressed at the console, one record down and one up for each character, as the keyboard
// gives them: '\r' is Enter, 0x1A Ctrl-Z.
void type(std::wstring_view keys) {
  std::vector<INPUT_RECORD> records;
  for (const wchar_t key : keys) {
    for (const BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      KEY_EVENT_RECORD& event = record.Event.KeyEvent;
      event.bKeyDown = down;
      event.wRepeatCount = 1;
      event.uChar.UnicodeChar = key;
      event.wVirtualKeyCode = key == L'\r' ? VK_RETURN : key == 0x1A ? 'Z' : 0;
      event.dwControlKeyState = key == 0x1A ? LEFT_CTRL_PRESSED : 0;
      records.push_back(record);
    }
  }
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(console_input(), records.data(),
                                 static_cast<DWORD>(records.size()), &written));
  ASSERT_EQ(written, records.size());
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
    if (input_code_page_) SetConsoleCP(input_code_page_);
    SetConsoleTitleW(L"");
  }

  CONSOLE_SCREEN_BUFFER_INFO found_{};
  UINT code_page_ = 0;
  UINT input_code_page_ = GetConsoleCP();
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

TEST_F(programs_on_the_console, wenjian_leaves_the_colour_and_the_title_as_found) {
  SetConsoleTextAttribute(console_output(), 0x1E);
  blank_screen();
  SetConsoleTitleW(L"\u58F3 shell");  // 壳
  run_on_console(wenjian, "", one_folder, temp_.at());
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(console_output(), &after);
  EXPECT_EQ(after.wAttributes, 0x1E);
  SetConsoleTextAttribute(console_output(), found_.wAttributes);
  EXPECT_EQ(console_title(), L"\u58F3 shell");
}

// The dialogue's console window is 50 x 25 while it asks, set without a command processor, so
// that nothing is printed before its first question; the buffer keeps its size, so that what
// stood in the console before is whole after it, and the size found comes back when it ends.
TEST_F(programs_on_the_console, wenjian_sizes_the_window_and_keeps_the_console_s_text) {
  if (!typing_possible()) GTEST_SKIP() << "standard input is not a console";
  // 80 columns, wider than the dialogue, with text up to the last.
  const SHORT rows = found_.srWindow.Bottom - found_.srWindow.Top + 1;
  const SMALL_RECT wide_window{0, 0, 79, static_cast<SHORT>(rows - 1)};
  SetConsoleWindowInfo(console_output(), TRUE, &wide_window);
  ASSERT_TRUE(SetConsoleScreenBufferSize(console_output(), {80, found_.dwSize.Y}));
  ASSERT_TRUE(SetConsoleWindowInfo(console_output(), TRUE, &wide_window));
  CONSOLE_SCREEN_BUFFER_INFO before{};
  GetConsoleScreenBufferInfo(console_output(), &before);
  blank_screen();
  std::vector<std::string> lines;
  for (const char* start : {"first ", "second ", "third "}) {
    std::string line = start;
    line += std::string(80 - line.size() - 4, '.') + "-END";
    lines.push_back(line);
    DWORD written = 0;
    const std::wstring text = wide(line);
    WriteConsoleW(console_output(), text.data(), static_cast<DWORD>(text.size()), &written,
                  nullptr);
  }
  FlushConsoleInputBuffer(console_input());
  const auto process = start(wenjian, "", {}, temp_.at());
  // Titled once sized, before its first question.
  for (int wait = 0; wait < 2000 && console_title() != L"\u6587\u4EF6"; ++wait) Sleep(5);
  CONSOLE_SCREEN_BUFFER_INFO asking{};
  GetConsoleScreenBufferInfo(console_output(), &asking);
  type(L"1\r1\rt\\\r");
  EXPECT_EQ(wait_for(process), 0u);
  EXPECT_EQ(asking.srWindow.Right - asking.srWindow.Left + 1, 50);
  EXPECT_EQ(asking.srWindow.Bottom - asking.srWindow.Top + 1, 25);
  EXPECT_EQ(asking.dwSize.X, before.dwSize.X);
  EXPECT_EQ(asking.dwSize.Y, std::max<SHORT>(before.dwSize.Y, 25));
  const std::vector<std::string> shown = screen_rows(console_output());
  ASSERT_GE(shown.size(), 4u);
  for (std::size_t row = 0; row < lines.size(); ++row) EXPECT_EQ(shown[row], lines[row]);
  EXPECT_THAT(shown[3], ::testing::StartsWith("请输入你想要堆叠的层数"));
  CONSOLE_SCREEN_BUFFER_INFO after{};
  GetConsoleScreenBufferInfo(console_output(), &after);
  EXPECT_EQ(after.dwSize.X, before.dwSize.X);
  EXPECT_EQ(after.dwSize.Y, before.dwSize.Y);
  EXPECT_EQ(after.srWindow.Right - after.srWindow.Left,
            before.srWindow.Right - before.srWindow.Left);
  EXPECT_EQ(after.srWindow.Bottom - after.srWindow.Top,
            before.srWindow.Bottom - before.srWindow.Top);
  const SMALL_RECT window{0, 0, static_cast<SHORT>(found_.srWindow.Right - found_.srWindow.Left),
                          static_cast<SHORT>(rows - 1)};
  SetConsoleWindowInfo(console_output(), TRUE, &window);
  SetConsoleScreenBufferSize(console_output(), found_.dwSize);
  SetConsoleWindowInfo(console_output(), TRUE, &window);
}

// The menu measures the console by its own cells, whatever the window's pixels count: on this
// console, which has no window, and in Wine's, whose cells are wider than 8 pixels at code page
// 936, the 48-cell help line shows only where it fits.
TEST_F(programs_on_the_console, the_menu_draws_what_fits_the_console_s_visible_columns) {
  const std::string help = "mouse: light a button, click to choose; q quits";
  const SHORT rows = found_.srWindow.Bottom - found_.srWindow.Top + 1;
  for (const auto& [columns, help_shown] : {std::pair<SHORT, bool>{80, true}, {40, false}}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    // The window cannot be wider than the buffer, nor the buffer narrower than the window.
    const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(console_output(), TRUE, &window);
    ASSERT_TRUE(SetConsoleScreenBufferSize(console_output(), {columns, rows}));
    ASSERT_TRUE(SetConsoleWindowInfo(console_output(), TRUE, &window));
    const auto process = start(menu, "");
    // The menu draws on a screen buffer of its own, the active one while it runs; it is read
    // until it shows what the width calls for, for four seconds at most.
    std::vector<std::string> shown;
    const auto has_row = [&shown](const std::string& text) {
      return std::any_of(shown.begin(), shown.end(), [&text](const std::string& row) {
        return row.find(text) != std::string::npos;
      });
    };
    const auto settled = [&] { return has_row("more: ") && has_row("mouse: ") == help_shown; };
    for (int wait = 0; wait < 400 && !settled(); ++wait) {
      Sleep(10);
      const HANDLE active =
          CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
      shown = screen_rows(active);
      CloseHandle(active);
    }
    TerminateProcess(process.hProcess, 0);
    wait_for(process);
    SetConsoleActiveScreenBuffer(console_output());
    EXPECT_TRUE(has_row("more: "));
    // A line wider than the screen is left out, not cut at its edge.
    EXPECT_EQ(has_row("mouse: "), help_shown) << ::testing::PrintToString(shown);
    EXPECT_EQ(has_row(help), help_shown);
  }
  const SMALL_RECT window{0, 0, static_cast<SHORT>(found_.srWindow.Right - found_.srWindow.Left),
                          static_cast<SHORT>(rows - 1)};
  SetConsoleScreenBufferSize(console_output(), found_.dwSize);
  SetConsoleWindowInfo(console_output(), TRUE, &window);
}

// Ctrl-C reaches every process of the console; this one carries on.
BOOL WINAPI carry_on(DWORD event) {
  return event == CTRL_C_EVENT;
}

TEST_F(programs_on_the_console, ctrl_c_at_a_question_puts_the_title_back) {
  if (!typing_possible()) GTEST_SKIP() << "standard input is not a console";
  ASSERT_TRUE(SetConsoleCtrlHandler(carry_on, TRUE));
  SetConsoleTitleW(L"\u58F3 shell");
  FlushConsoleInputBuffer(console_input());
  const auto process = start(wenjian, "", {}, temp_.at());
  // Titled 文件 once it asks its first question, where it waits for an answer.
  for (int wait = 0; wait < 2000 && console_title() != L"\u6587\u4EF6"; ++wait) Sleep(5);
  EXPECT_EQ(console_title(), L"\u6587\u4EF6");
  EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  EXPECT_THAT(wait_for(process), AnyOf(STATUS_CONTROL_C_EXIT, 0u));
  EXPECT_EQ(console_title(), L"\u58F3 shell");
  SetConsoleCtrlHandler(carry_on, FALSE);
  // Wine's console keeps the read of a process that ended inside it waiting, and would hand it
  // the next line typed, the next test's first answer: an Enter ends that read, and what is left
  // of it, or the whole Enter where no read was left, is taken out again.
  type(L"\r");
  FlushConsoleInputBuffer(console_input());
}

// A location typed in any code page names the folder typed: wenjian holds it in GBK, a character
// GBK cannot hold carried in it, and makes it through the wide calls.
TEST_F(programs_on_the_console, a_typed_location_names_the_folder_typed_in_every_code_page) {
  if (!typing_possible()) GTEST_SKIP() << "standard input is not a console";
  struct location_case {
    std::wstring typed;
    DWORD status;
    std::vector<std::wstring> made;  // the names in the folder afterwards
    std::string shown;               // on the screen
  };
  const location_case cases[] = {
      {L"\u76EE\u5F55\u4E59\\", 0, {L"\u76EE\u5F55\u4E59"}, "生成成功"},  // 目录乙\ .
      {L"\u76EE\U0001F600\\", 0, {L"\u76EE\U0001F600"}, "生成成功"},
      // Half of a pair, which is no character, is U+FFFD, as any conversion makes it.
      {L"x\xD83Dy\\", 0, {L"x\uFFFDy"}, "生成成功"},
      // 籠, whose second byte in GBK is the byte of a backslash: the tree goes inside it.
      {L"\u7C60", 0, {L"\u7C60"}, "生成成功"},
  };
  for (UINT code_page : {437u, 936u, 65001u}) {
    ASSERT_TRUE(SetConsoleCP(code_page));
    ASSERT_TRUE(SetConsoleOutputCP(code_page));
    for (const auto& [typed, status, made, shown] : cases) {
      SCOPED_TRACE(narrow(typed) + " in code page " + std::to_string(code_page));
      testing::temp_folder folder;
      blank_screen();
      FlushConsoleInputBuffer(console_input());
      type(L"1\r1\r" + typed + L"\r");
      EXPECT_EQ(wait_for(start(wenjian, "", {}, folder.at())), status);
      std::vector<std::wstring> names;
      for (const auto& entry : std::filesystem::directory_iterator(folder.at())) {
        names.push_back(entry.path().filename().wstring());
        EXPECT_TRUE(std::filesystem::is_directory(entry.path() / L"w1"));
      }
      EXPECT_EQ(names, made);
      const std::string screen = narrow(screen_text());
      EXPECT_THAT(screen, HasSubstr(shown));
      EXPECT_EQ(screen.find("wenjian:"), screen.rfind("wenjian:")) << "the program named twice";
    }
  }
}

// Redirected answers are read as they were written: UTF-8 after a byte-order mark (what Notepad
// saves), else in the console's input code page, else, with no console, as GBK, the program's
// own. UTF-8 Chinese is mostly valid GBK, so a misread one still makes a folder, of another name.
TEST_F(programs_on_the_console, redirected_answers_name_the_folder_written_in_their_encoding) {
  const std::string utf8 = "\xE6\xB5\x8B\xE8\xAF\x95\xE7\x94\xB2";  // 测试甲
  const std::string gbk = "\xB2\xE2\xCA\xD4\xBC\xD7";
  const std::string mark = "\xEF\xBB\xBF";
  struct answers_case {
    const char* name;
    UINT console_code_page;  // 0: the program runs with no console
    std::string file_start, location;
    std::wstring made = L"\u6D4B\u8BD5\u7532";
  };
  const answers_case cases[] = {
      {"UTF-8 at 65001", 65001, "", utf8},
      {"UTF-8 with its mark at 65001", 65001, mark, utf8},
      {"UTF-8 with its mark at 936", 936, mark, utf8},
      {"UTF-8 with its mark at 437", 437, mark, utf8},
      {"GBK at 936", 936, "", gbk},
      {"GBK with no console", 0, "", gbk},
      {"a character GBK cannot hold", 936, mark, "\xF0\x9F\x98\x80", L"\U0001F600"},
  };
  for (const auto& [name, console_code_page, file_start, location, made] : cases) {
    SCOPED_TRACE(name);
    if (console_code_page) {
      ASSERT_TRUE(SetConsoleCP(console_code_page));
    }
    testing::temp_folder folder;
    const std::string answers = file_start + "1\r\n1\r\n" + location + "\\\r\n";
    pipe_ends input = make_pipe(false), out = make_pipe(true);
    const auto process = start(wenjian, "", {input.child, out.child, out.child}, folder.at(),
                               console_code_page ? 0 : DETACHED_PROCESS);
    CloseHandle(input.child);
    CloseHandle(out.child);
    DWORD written = 0;
    WriteFile(input.ours, answers.data(), static_cast<DWORD>(answers.size()), &written, nullptr);
    CloseHandle(input.ours);
    const std::string said = read_all(out.ours);
    EXPECT_EQ(wait_for(process), 0u) << said;
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.at())) {
      names.push_back(entry.path().filename().wstring());
    }
    EXPECT_EQ(names, std::vector<std::wstring>{made});
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder.at()) / made / L"w1"));
  }
}

// A character GBK cannot hold, carried in wenjian's text, is shown in a message as itself on the
// console, and as its number where the bytes go to a file or a pipe: never as a byte of its own.
TEST_F(programs_on_the_console, a_character_gbk_cannot_hold_is_shown_as_itself_or_its_number) {
  const std::string refused = "1 1 x\xE0\xB8\x81|y";  // ก, refused for the '|'
  blank_screen();
  EXPECT_EQ(wait_for(start(wenjian, refused, {}, temp_.at())), 2u);
  EXPECT_THAT(narrow(screen_text()), HasSubstr("\"x\xE0\xB8\x81|y\""));
  pipe_ends err = make_pipe(true);
  const auto process = start(wenjian, refused, {nullptr, nullptr, err.child}, temp_.at());
  CloseHandle(err.child);
  const std::string error_text = read_all(err.ours);
  EXPECT_EQ(wait_for(process), 2u);
  EXPECT_THAT(error_text, HasSubstr("\"xU+0E01|y\""));
  EXPECT_EQ(error_text.find('\xFF'), std::string::npos) << error_text;
}

// jami holds names in UTF-8 and opens files through the wide calls: a Chinese name is shown in
// its messages and names the file, whatever the console's code page.
TEST_F(programs_on_the_console, jami_names_chinese_files_in_every_code_page) {
  struct name_case {
    const char* name;
    std::string arguments;
    DWORD status;
    std::string shown;
  };
  const name_case cases[] = {
      {"a missing input", "encrypt 不存在.txt x.bin", 1, "无法打开输入文件: 不存在.txt"},
      {"encrypted", "encrypt 中文.txt 密文.bin", 0, ""},
      {"verified", "verify 密文.bin", 0, ""},
      {"not encrypted", "verify 中文.txt", 1, "not an intact encrypted file: 中文.txt"},
      {"decrypted", "decrypt 密文.bin 明文.txt", 0, ""},
  };
  for (UINT code_page : {936u, 65001u}) {
    ASSERT_TRUE(SetConsoleOutputCP(code_page));
    testing::temp_folder folder;
    const std::filesystem::path at(folder.at());
    const std::string plain("\xE4\xB8\xAD\r\n\x1A\0 text", 10);
    std::ofstream(at / L"\u4E2D\u6587.txt", std::ios::binary) << plain;  // 中文.txt
    for (const auto& [name, arguments, status, shown] : cases) {
      SCOPED_TRACE(std::string(name) + " in code page " + std::to_string(code_page));
      blank_screen();
      EXPECT_EQ(wait_for(start(jami, arguments, {}, folder.at())), status);
      EXPECT_THAT(narrow(screen_text()), HasSubstr(shown));
    }
    std::ifstream back(at / L"\u660E\u6587.txt", std::ios::binary);  // 明文.txt
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), plain);
  }
}

// Ctrl-Z at the start of a line, then Enter, ends what is typed, as Windows programs take it;
// elsewhere it is a character. The text is read in UTF-8, jami's encoding, whatever the
// console's.
TEST_F(programs_on_the_console, ctrl_z_enter_ends_typed_input_for_jami_encode) {
  if (!typing_possible()) GTEST_SKIP() << "standard input is not a console";
  for (UINT code_page : {936u, 65001u}) {
    SCOPED_TRACE(code_page);
    ASSERT_TRUE(SetConsoleCP(code_page));
    FlushConsoleInputBuffer(console_input());
    type(L"\u4E2D\u6587 a\x1A b\r\x1A\r");  // 中文 a^Z b, then ^Z alone
    pipe_ends out = make_pipe(true);
    const auto process = start(jami, "encode", {nullptr, out.child, nullptr});
    CloseHandle(out.child);
    std::string hex;
    std::thread reader([&, from = out.ours] { hex = read_all(from); });
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_TIMEOUT) {
      ADD_FAILURE() << "jami encode did not end on Ctrl-Z Enter";
      TerminateProcess(process.hProcess, 1);
    }
    EXPECT_EQ(wait_for(process), 0u);
    reader.join();
    ASSERT_FALSE(hex.empty());
    hex.pop_back();  // the line end
    EXPECT_EQ(jami::decryptFromHex(hex), "中文 a\x1A b\r\n");
  }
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

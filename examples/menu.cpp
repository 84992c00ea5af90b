// A live menu of hover buttons: a button lights while the mouse is over it, and a click on it
// is reported below the menu. Quits on its "退出" button or on q.
#include <chrono>
#include <gongjv>
#include <iostream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr auto frame = std::chrono::milliseconds(33);  // about 30 times a second
constexpr int status_row = 12, help_row = 14;
constexpr int white = 15;

#ifdef _WIN32
// A Windows console keeps what a program changed after it ends, so the menu puts back the
// cursor, the input mode, the colours and the code page itself, on Ctrl-C too. (On a terminal
// the library does it.)
class console_as_found {
 public:
  console_as_found() {
    GetConsoleCursorInfo(output(), &cursor_);
    GetConsoleMode(input(), &input_mode_);
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (GetConsoleScreenBufferInfo(output(), &screen)) attributes_ = screen.wAttributes;
    code_page_ = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);  // the labels are UTF-8
    SetConsoleCtrlHandler(on_control, TRUE);
  }
  ~console_as_found() { put_back(); }

 private:
  static HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }
  static HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }
  static void put_back() {
    SetConsoleCursorInfo(output(), &cursor_);
    SetConsoleMode(input(), input_mode_);
    SetConsoleTextAttribute(output(), attributes_);
    SetConsoleOutputCP(code_page_);
    FlushConsoleInputBuffer(input());  // the q typed to quit is not for the shell
  }
  static BOOL WINAPI on_control(DWORD) {
    put_back();
    return FALSE;  // and end as usual
  }
  static inline CONSOLE_CURSOR_INFO cursor_{25, TRUE};
  static inline DWORD input_mode_ = 0;
  static inline WORD attributes_ = 7;
  static inline UINT code_page_ = 0;
};
#endif

struct button {
  const char* label;
  bool held = false;  // in the last frame
};

// Draws every button once; gives the one newly clicked, or nullptr.
const button* draw(button (&buttons)[4]) {
  const bool pressed[] = {
      gongjv::pddj_zj(4, gongjv::djde1(4), buttons[0].label),
      gongjv::pddj_zj_kh(6, gongjv::djde1(6), buttons[1].label, "-- ", " --"),
      gongjv::pddj_kh(8, 3, gongjv::djde1(8), buttons[2].label, "more: ", ""),
      gongjv::pddj_zj(10, gongjv::djde1(9), buttons[3].label),
  };
  const button* clicked = nullptr;
  for (int i = 0; i < 4; ++i) {
    if (pressed[i] && !buttons[i].held) clicked = &buttons[i];
    buttons[i].held = pressed[i];
  }
  return clicked;
}

void show_status(const std::string& text) {
  gongjv::ydgb(status_row, 1);
  gongjv::de(white);
  std::cout << text << "          " << std::flush;
}

}  // namespace

int main() {
#ifdef _WIN32
  const console_as_found guard;
#endif
  button buttons[] = {{"开始"}, {"设置"}, {"帮助"}, {"退出"}};
  const button& quit = buttons[3];

  gongjv::cd(0);
  gongjv::de(white);
  gongjv::ydgb_zj_sc(2, "菜单");
  gongjv::ydgb(help_row, 1);
  std::cout << "mouse: light a button, click to choose; q quits" << std::flush;

  for (;;) {
    const button* clicked = draw(buttons);
    if (clicked == &quit || gongjv::axj('Q')) break;
    if (clicked) show_status(std::string("点击了 ") + clicked->label);
    std::this_thread::sleep_for(frame);
  }
  gongjv::de(7);
  gongjv::cd(0);
}

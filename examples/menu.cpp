// A live menu of hover buttons: a button lights while the mouse is over it (without colours it
// is shown reversed), and a click on it is reported below the menu. Quits on its "退出" button or
// on q. As a job in the background of its terminal it waits, drawing nothing, until it is
// brought to the foreground. Where it cannot run (the cursor cannot be placed, the terminal has
// no size) it says why on the shell's screen and ends with status 1.
#include <chrono>
#include <gongjv>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "last_resort.h"

namespace {

constexpr auto frame = std::chrono::milliseconds(33);  // about 30 times a second
constexpr int title_row = 2, status_row = 12, help_row = 14;
const std::string title = "菜单";
// The help lines, longest first: the first that fits is shown, so that the hint that q quits
// stays at every width.
const char* const help_in_colour[] = {"mouse: light a button, click to choose; q quits",
                                      "click a button; q quits", "q quits"};
const char* const help_without_colour[] = {"mouse: a button under it shows reversed; q quits",
                                           "click a button; q quits", "q quits"};

struct button {
  const char* label;
  bool held = false;  // in the last frame
};

using window_size = gongjv::pair_result;  // rows, columns

long long length(const std::string& text) {
  return static_cast<long long>(text.size());
}

// Whether columns first to last of row are on the screen: the console refuses to move the cursor
// anywhere else, and the text would land after whatever was written before it. A text's bytes
// are at least its cells, so a label measured in bytes fits when it is said to.
bool fits(window_size size, long long row, long long first, long long last) {
  return row <= size.first && first >= 1 && last <= size.second;
}

bool centred_fits(window_size size, int row, const std::string& text,
                  const std::string& before = "", const std::string& after = "") {
  const long long first = gongjv::ydgb_zj_hl(text).first;
  const bool bracketed = !before.empty() || !after.empty();
  return bracketed
             ? fits(size, row, first - length(before) - 1, first + length(text) + length(after))
             : fits(size, row, first, first + length(text) - 1);
}

// Draws every button that fits once; gives the one newly clicked, or nullptr.
const button* draw(button (&buttons)[4], window_size size) {
  const std::string more = "more: ";
  const bool pressed[] = {
      centred_fits(size, 4, buttons[0].label) &&
          gongjv::pddj_zj(4, gongjv::djde1(4), buttons[0].label),
      centred_fits(size, 6, buttons[1].label, "-- ", " --") &&
          gongjv::pddj_zj_kh(6, gongjv::djde1(6), buttons[1].label, "-- ", " --"),
      fits(size, 8, 3, 3 + length(more) + length(buttons[2].label) + 1) &&
          gongjv::pddj_kh(8, 3, gongjv::djde1(8), buttons[2].label, more, ""),
      centred_fits(size, 10, buttons[3].label) &&
          gongjv::pddj_zj(10, gongjv::djde1(9), buttons[3].label),
  };
  const button* clicked = nullptr;
  for (int i = 0; i < 4; ++i) {
    if (pressed[i] && !buttons[i].held) clicked = &buttons[i];
    buttons[i].held = pressed[i];
  }
  return clicked;
}

// Text at the start of row, when it fits.
bool show_line(window_size size, int row, const std::string& text) {
  if (!fits(size, row, 1, length(text)) || !gongjv::ydgb(row, 1)) return false;
  gongjv::de(gongjv::attribute::white);
  std::cout << text;
  return true;
}

// Everything but the buttons, on a cleared screen: after a resize the centre has moved, and
// what was drawn for the old one must go.
void draw_screen(window_size size, const std::string& status) {
  gongjv::de(gongjv::attribute::white);
  gongjv::cd(0);  // in the colours just set, so that the whole screen is the menu's
  if (centred_fits(size, title_row, title)) gongjv::ydgb_zj_sc(title_row, title);
  show_line(size, status_row, status);
  for (const char* help : gongjv::has_colours() ? help_in_colour : help_without_colour) {
    if (show_line(size, help_row, help)) break;
  }
}

// Why the menu cannot run on this console now; empty when it can.
std::string cannot_run() {
  // A terminal never given a size (a fresh pseudo-terminal, `script` without a terminal).
  const window_size size = gongjv::console_size();
  if (gongjv::output_is_terminal() && (size.first <= 0 || size.second <= 0)) {
    return "the terminal has no size (0 x 0); give it one, as with stty rows 24 cols 80";
  }
  // Where the cursor cannot be placed (TERM=dumb, output not a terminal), every label would
  // land after the last one, thirty times a second.
  if (!gongjv::ydgb(1, 1)) return "needs a terminal that can place the cursor";
  return {};
}

int run() {
  // The shell's screen, its text and colours come back when the menu ends, however it ends.
  std::optional<gongjv::full_screen> screen(std::in_place);
  button buttons[] = {{"开始"}, {"设置"}, {"帮助"}, {"退出"}};
  const button& quit = buttons[3];
  std::string status =
      gongjv::has_mouse() ? "" : "this menu needs a terminal that reports the mouse";
  window_size drawn_for{-1, -1};

  for (;;) {
    if (!gongjv::in_foreground()) {
      std::this_thread::sleep_for(frame);
      continue;
    }
    if (const std::string reason = cannot_run(); !reason.empty()) {
      screen.reset();  // said on the shell's screen, where it stays
      std::cerr << "menu: " << reason << '\n';
      return 1;
    }
    const window_size size = gongjv::console_size();
    // Back in the foreground, the screen is the menu's again, but blank.
    if (gongjv::needs_redraw() || size != drawn_for) {
      draw_screen(size, status);
      drawn_for = size;
    }
    const button* clicked = draw(buttons, size);
    if (clicked == &quit || gongjv::axj('Q')) break;
    if (clicked) {
      // Padded over a longer text before it.
      status = std::string("点击了 ") + clicked->label + "          ";
      show_line(size, status_row, status);
    }
    std::cout.flush();  // the frame goes out in one write
    std::this_thread::sleep_for(frame);
  }
  return 0;
}

}  // namespace

int main() {
  return gongjv::programs::run_to_the_end("menu", run);
}

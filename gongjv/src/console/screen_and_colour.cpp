// The whole screen: its size, title, clearing, the colour of the text written next, the end of
// the program's use of it, and whether the program's job may use it now; the code page of the
// program's text, and its arguments in it.
#include <atomic>
#include <gongjv>

#include "platform/console.h"
#include "platform/text_input.h"
#include "platform/text_output.h"

namespace gongjv {

bool output_is_terminal() {
  return platform::output_is_terminal();
}

void set_text_code_page(unsigned code_page) {
  platform::hold_text_in(code_page);
}

std::vector<std::string> command_line_arguments(int count, char** arguments) {
  return platform::program_arguments(count, arguments);
}

system_character first_system_character(std::string_view text) {
  system_character first;
  first.length = platform::first_system_character(text, first.text);
  return first;
}

utf8_text system_text_as_utf8(std::string_view text) {
  utf8_text converted;
  converted.text = platform::system_text_as_utf8(text, converted.whole);
  return converted;
}

void biaoti(int columns, int lines, std::string title) {
  platform::set_console_size(columns, lines);
  platform::set_title(title);
}

void cd(int milliseconds) {
  platform::sleep_for(milliseconds);
  platform::clear_screen();
}

void de(int attribute) {
  platform::set_text_attribute(static_cast<unsigned short>(attribute));
}

bool error_is_terminal() {
  return platform::error_is_terminal();
}

bool has_colours() {
  return platform::shows_colours();
}

void erase_line() {
  platform::erase_line();
}

void end_console_use() {
  platform::end_console_use();
}

namespace {

// The guards alive: the outermost alone changes the screen.
std::atomic<int> full_screen_guards{0};

}  // namespace

full_screen::full_screen() {
  if (full_screen_guards++ == 0) platform::enter_full_screen();
}

full_screen::~full_screen() {
  if (--full_screen_guards == 0) platform::leave_full_screen();
}

bool in_foreground() {
  return platform::in_foreground();
}

bool needs_redraw() {
  return platform::needs_redraw();
}

std::chrono::nanoseconds time_stopped() {
  return platform::time_stopped();
}

}  // namespace gongjv

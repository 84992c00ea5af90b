// The whole screen: its size, title, clearing and the colour of the text written next.
#include <gongjv>

#include "platform/console.h"

namespace gongjv {

bool output_is_terminal() {
  return platform::output_is_terminal();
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

}  // namespace gongjv

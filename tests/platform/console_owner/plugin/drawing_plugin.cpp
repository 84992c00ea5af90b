// A plug-in with a copy of gongjv of its own, as a program loads one: it draws in a full-screen
// guard of its own, with a title, colours, a hidden cursor and the mouse.
#include <gongjv>
#include <iostream>

extern "C" __attribute__((visibility("default"))) void plugin_draws() {
  const gongjv::full_screen whole_screen;
  gongjv::set_size_and_title(80, 24, "plug-in");
  gongjv::hide_cursor();
  gongjv::mouse_position(true, true);
  gongjv::set_colour(0x1E);
  gongjv::hover_button_at_centre_column(5, 0x2F, "plug-in button");
  std::cout << "drawn by the plug-in" << std::flush;
}

#include <cstdint>
#include <gongjv>

#include "platform/console.h"

namespace gongjv {
namespace {

constexpr long sizing_border_and_boxes = 0x00070000;  // thick frame, minimise, maximise
constexpr unsigned no_size = 0x0001, no_move = 0x0002, no_activate_flag = 0x0010,
                   frame_changed = 0x0020;
constexpr unsigned long quick_edit = 0x0040;

window_handle insert_after(std::intptr_t value) {
  return reinterpret_cast<window_handle>(value);
}

}  // namespace

void ggb() {
  const window_handle console = platform::console_window();
  long style = 0;
  // A style that could not be read must not be written back as zero.
  if (!platform::read_window_style(console, style)) return;
  platform::write_window_style(console, style & ~sizing_border_and_boxes);
  // The Z order and activation stay free, so this also raises and activates the window.
  platform::set_window_position(console, insert_after(0), frame_changed | no_move | no_size);
}

bool SetWindowTopMost(window_handle window, bool topmost, bool no_activate) {
  if (!platform::is_window(window)) return false;
  const window_handle after = insert_after(topmost ? -1 : -2);  // HWND_TOPMOST, HWND_NOTOPMOST
  const unsigned flags = no_move | no_size | (no_activate ? no_activate_flag : 0);
  return platform::set_window_position(window, after, flags);
}

void ycbj() {
  unsigned long mode = 0;
  if (platform::read_input_mode(mode)) platform::write_input_mode(mode & ~quick_edit);
}

void ycgb() {
  platform::set_cursor_info(8, false);
}

bool axj(long long virtual_key) {
  const auto state =
      static_cast<unsigned short>(platform::key_state(static_cast<int>(virtual_key)));
  return (state & platform::key_down) != 0;
}

bool ax(long long virtual_key) {
  return axj(virtual_key);
}

}  // namespace gongjv

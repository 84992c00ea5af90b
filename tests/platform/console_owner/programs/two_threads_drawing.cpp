// Two threads drawing against each other, as a program that breaks the console functions'
// one-thread rule does: each draws a frame of everything they change, and now and then ends the
// console's use while the other takes it again. "[drawing]" is written once both have drawn a
// while. Draws the frames given (none: until it is stopped), then ends normally.
//   two_threads_drawing [frames]
#include <atomic>
#include <cstdlib>
#include <gongjv>
#include <iostream>
#include <string>
#include <thread>

namespace {

constexpr int rows = 24, columns = 80, a_while = 50;

// The mouse and the hover buttons are left out: ending their use waits a moment for the
// terminal's answer.
void draw_a_frame(int frame) {
  gongjv::set_size_and_title(columns, rows, "frame " + std::to_string(frame));
  gongjv::set_colour(0x10 + frame % 16);
  gongjv::hide_cursor();
  gongjv::key_down(0x41);
  gongjv::move_cursor(1, 1);
  std::cout << "frame " << frame << '\n';
  if (frame % 7 == 0) gongjv::end_console_use();
}

}  // namespace

int main(int count, char** arguments) {
  const int frames = count > 1 ? std::atoi(arguments[1]) : 0;
  const auto more = [frames](int frame) { return frames == 0 || frame < frames; };
  static const gongjv::full_screen whole_screen;
  std::atomic<int> drawn_a_while{0};
  const auto draw = [&](int first) {
    for (int frame = 0; more(frame); ++frame) {
      draw_a_frame(first + frame);
      if (frame == a_while && ++drawn_a_while == 2) std::cout << "[drawing]" << std::flush;
    }
  };
  std::thread other(draw, 0);
  draw(1);
  other.join();
}

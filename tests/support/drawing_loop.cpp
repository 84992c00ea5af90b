// Draws hover buttons and coloured text until it is stopped: what the interruption tests stop
// with Ctrl-C at many points of its drawing.
#include <gongjv>
#include <iostream>

int main() {
  for (int frame = 0;; ++frame) {
    gongjv::pddj_zj(3, gongjv::djde1(2 + frame % 8), "开始");
    gongjv::pddj_kh(5, 3, 12, "设置", "-- ", " --");
    gongjv::de(0x1E + frame % 3);
    gongjv::ydgb(7, 1);
    std::cout << "第 " << frame << " 帧" << std::flush;
  }
}

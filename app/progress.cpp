#include "progress.h"

#include <gongjv>
#include <iostream>
#include <string>

namespace {

constexpr auto quiet_start = std::chrono::milliseconds(500);
constexpr auto redraw_interval = std::chrono::milliseconds(200);

}  // namespace

progress_line::progress_line(unsigned long long total)
    : total_(total), on_terminal_(gongjv::output_is_terminal()) {}

void progress_line::update(unsigned long long reached) {
  if (!on_terminal_) return;
  const auto now = clock::now();
  if (now - start_ < quiet_start || (drawn_width_ > 0 && now - drawn_at_ < redraw_interval)) {
    return;
  }
  const auto percent = static_cast<int>(static_cast<double>(reached) * 100 / total_);
  // The count only grows, so each line covers the one before.
  const std::string line = std::to_string(reached) + " / " + std::to_string(total_) + "  " +
                           std::to_string(percent) + "%";
  std::cout << '\r' << line << std::flush;
  drawn_width_ = line.size();
  drawn_at_ = now;
}

void progress_line::erase() {
  if (drawn_width_ == 0) return;
  std::cout << '\r' << std::string(drawn_width_, ' ') << '\r' << std::flush;
  drawn_width_ = 0;
}

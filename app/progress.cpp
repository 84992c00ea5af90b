#include "progress.h"

#include <gongjv>
#include <string>

#include "output.h"
#include "shown.h"

namespace {

constexpr auto quiet_start = std::chrono::milliseconds(500);
constexpr auto redraw_interval = std::chrono::milliseconds(200);

}  // namespace

progress_line::progress_line(folder_count total)
    : total_(total), on_terminal_(gongjv::output_is_terminal()) {}

void progress_line::update(unsigned long long reached) {
  if (!on_terminal_) return;
  const auto now = clock::now();
  if (now - start_ < quiet_start || (drawn_width_ > 0 && now - drawn_at_ < redraw_interval)) {
    return;
  }
  const auto percent =
      total_.value_or(0) > 0 ? static_cast<int>(static_cast<double>(reached) * 100 / *total_) : 0;
  // The count only grows, so each line covers the one before.
  const std::string line =
      std::to_string(reached) + " / " + shown(total_) + "  " + std::to_string(percent) + "%";
  say('\r' + line);
  drawn_width_ = line.size();
  drawn_at_ = now;
}

void progress_line::erase() {
  if (drawn_width_ == 0) return;
  // In the terminal's own colours: the dialogue's attribute would leave a bar of its background.
  gongjv::erase_line();
  drawn_width_ = 0;
}

#include "progress.h"

#include <algorithm>
#include <gongjv>
#include <iostream>
#include <string>

#include "console/cell_width.h"
#include "output.h"
#include "shown.h"
#include "texts.h"
#include "translation.h"

using gongjv::detail::fill;
using gongjv::detail::tr_text;

namespace {

constexpr auto quiet_start = std::chrono::milliseconds(500);
constexpr auto redraw_interval = std::chrono::milliseconds(200);

// "42 s", "3 min 05 s", "2 h 07 min".
std::string duration(double seconds) {
  const auto whole = static_cast<unsigned long long>(seconds + 0.5);
  const auto two_digits = [](unsigned long long n) {
    // Appended rather than "0" + to_string(n), on which GCC 12 at -O3 warns wrongly (-Wrestrict).
    std::string digits(n < 10 ? 1 : 0, '0');
    return digits += std::to_string(n);
  };
  if (whole < 60) return fill(tr_text("%s s"), {std::to_string(whole)});
  if (whole < 3600) {
    return fill(tr_text("%1$s min %2$s s"), {std::to_string(whole / 60), two_digits(whole % 60)});
  }
  return fill(tr_text("%1$s h %2$s min"),
              {std::to_string(whole / 3600), two_digits(whole / 60 % 60)});
}

// The bytes of the character of the texts' encoding that starts at text[at]: a lead byte and its
// trail in GBK, a UTF-8 character's lead and continuation bytes.
std::size_t character_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (texts::code_page == 936) return lead >= 0x81 && lead <= 0xFE && at + 1 < text.size() ? 2 : 1;
  std::size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return end - at;
}

// As much of text as fits in cells, never part of a character.
std::string cut_to_cells(const std::string& text, std::size_t cells) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = at + character_length(text, at);
    if (gongjv::cells_on_output(std::string_view(text).substr(0, next)) > cells) break;
    at = next;
  }
  return text.substr(0, at);
}

// The widest line that cannot wrap: one cell short of the console's width, so that no terminal
// moves the cursor to the next line (none at all on a window one column wide); no limit when the
// width cannot be read.
std::size_t widest_line() {
  const auto columns = gongjv::console_size().second;
  return columns > 0 ? static_cast<std::size_t>(columns - 1) : std::string::npos;
}

}  // namespace

progress_line::progress_line(folder_count total, bool with_rate, bool with_files, bool output_taken)
    : total_(total),
      with_rate_(with_rate),
      with_files_(with_files),
      shown_on_(gongjv::output_is_terminal() && !output_taken ? terminal::output
                : gongjv::error_is_terminal()                 ? terminal::error
                                                              : terminal::none) {
  if (shown_on_ != terminal::none) stopped_at_start_ = gongjv::time_stopped();
}

void progress_line::update(unsigned long long reached, unsigned long long bytes) {
  if (shown_on_ == terminal::none) return;
  const auto now = clock::now();
  if (now - start_ < quiet_start || (drawn_width_ > 0 && now - drawn_at_ < redraw_interval)) {
    return;
  }
  // A job in the background leaves the terminal to the shell.
  if (!gongjv::in_foreground()) return;
  const auto percent =
      total_.value_or(0) > 0 ? static_cast<int>(static_cast<double>(reached) * 100 / *total_) : 0;
  // The fields in the order they give way when the window is narrow: the last first.
  std::string fields[3] = {std::to_string(reached) + " / " + shown(total_) + "  " +
                           std::to_string(percent) + "%" +
                           (with_files_ ? "  " + amount_of_bytes(bytes) : std::string())};
  if (with_rate_) {
    const auto running = now - start_ - (gongjv::time_stopped() - stopped_at_start_);
    const double seconds = std::chrono::duration<double>(running).count();
    const double rate = seconds > 0 ? static_cast<double>(reached) / seconds : 0;
    fields[1] = "  " + fill(with_files_ ? tr_text("%s entries/s") : tr_text("%s folders/s"),
                            {std::to_string(static_cast<unsigned long long>(rate))});
    if (total_ && rate > 0 && *total_ >= reached) {
      fields[2] = "  " + fill(tr_text("%s left"),
                              {duration(static_cast<double>(*total_ - reached) / rate)});
    }
  }
  const std::size_t widest = widest_line();
  std::string line = cut_to_cells(fields[0], widest);
  std::size_t cells = gongjv::cells_on_output(line);
  for (const auto& field : {fields[1], fields[2]}) {
    const std::size_t field_cells = gongjv::cells_on_output(field);
    if (cells + field_cells > widest) break;
    line += field;
    cells += field_cells;
  }
  if (line.empty()) {
    erase();
    return;
  }
  // The line before goes first, whole: it may be longer, and after the window narrowed it may
  // reach past the new edge.
  if (drawn_width_ > 0) erase_drawn(widest);
  if (shown_on_ == terminal::output) {
    say('\r' + line);
  } else {
    std::cerr << '\r' + line << std::flush;
  }
  drawn_width_ = cells;
  drawn_at_ = now;
}

void progress_line::erase() {
  if (drawn_width_ == 0 || !gongjv::in_foreground()) return;
  erase_drawn(widest_line());
  drawn_width_ = 0;
}

void progress_line::erase_drawn(std::size_t widest) {
  // Blanks over what was drawn, within the width.
  const std::string blanks = '\r' + std::string(std::min(drawn_width_, widest), ' ') + '\r';
  if (shown_on_ == terminal::output) {
    // A terminal without an erase of its own is erased with blanks up to its edge, which a window
    // never sized does not give: the line's own cells are blanked first.
    if (widest == std::string::npos) say(blanks);
    // In the terminal's own colours: the dialogue's attribute would leave a bar of its
    // background.
    gongjv::erase_line();
    return;
  }
  // Standard error is written plain.
  std::cerr << blanks << std::flush;
}

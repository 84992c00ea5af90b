// wenjian: asks for a depth, a number of folders per folder and a location, then builds the tree.
#include <cctype>
#include <climits>
#include <gongjv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "progress.h"
#include "texts.h"
#include "tree.h"

namespace {

void ask(std::string_view question) {
  std::cout << question << std::endl << ">>" << std::flush;
}

void complain(const std::string& message) {
  std::cerr << "wenjian: " << message << std::endl;
}

// Reads a decimal int as formatted extraction does: blanks skipped, an optional sign and digits
// taken, the first byte that cannot continue the number left for the next read. Unlike it, an
// answer that cannot be read is named on standard error and ends the dialogue.
std::optional<int> read_number(std::string_view what, bool negative_allowed) {
  const auto fail = [&](const std::string& why) {
    complain("cannot read " + std::string(what) + ": " + why);
    return std::nullopt;
  };
  std::cin >> std::ws;
  if (std::cin.peek() == std::char_traits<char>::eof()) return fail("the input ended");
  std::string text;
  if (std::cin.peek() == '+' || std::cin.peek() == '-') text += static_cast<char>(std::cin.get());
  long long magnitude = 0;
  bool has_digits = false;
  while (std::isdigit(std::cin.peek())) {
    const char digit = static_cast<char>(std::cin.get());
    text += digit;
    has_digits = true;
    if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (digit - '0');
  }
  if (!has_digits) {
    constexpr std::size_t shown = 40;
    while (text.size() < shown && std::cin.peek() != std::char_traits<char>::eof() &&
           !std::isspace(std::cin.peek())) {
      text += static_cast<char>(std::cin.get());
    }
    return fail('"' + text + "\" is not a whole number");
  }
  const bool negative = text[0] == '-';
  if (magnitude > INT_MAX + (negative ? 1LL : 0LL)) return fail('"' + text + "\" is out of range");
  if (negative && magnitude > 0 && !negative_allowed) {
    return fail('"' + text + "\" is negative");
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace

int main() {
  gongjv::biaoti(50, 25, std::string(texts::title));
  gongjv::de(15);

  ask(texts::layers_question);
  const auto layers = read_number("the number of layers", false);
  if (!layers) return 1;
  ask(texts::count_question);
  const auto per_folder = read_number("the number of folders in each folder", true);
  if (!per_folder) return 1;
  n1 = *per_folder;
  ask(texts::location_question);
  std::string location;
  if (!(std::cin >> location)) {
    complain("cannot read the location: the input ended");
    return 1;
  }
  if (const auto room = check_room(*layers, location); !room.fits) {
    complain("the tree needs " + std::to_string(room.needed) + " folders, but the file system " +
             "has room for " + std::to_string(room.room) + " more");
    return 1;
  }

  std::cout << texts::working << std::endl;
  progress_line progress(tree_folders(*layers, n1));
  const auto outcome =
      dfs(*layers, location, [&](unsigned long long reached) { progress.update(reached); });
  progress.erase();
  if (!outcome.complete) {
    complain("cannot make " + outcome.failed_path + ": " + outcome.reason);
    std::cout << texts::failed;
    return 1;
  }
  std::cout << texts::done;
  return 0;
}

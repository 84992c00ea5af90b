// wenjian: asks for a depth, a number of folders per folder and a location, then builds the tree.
#include <algorithm>
#include <cctype>
#include <climits>
#include <gongjv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "output.h"
#include "progress.h"
#include "shown.h"
#include "texts.h"
#include "tree.h"

namespace {

// No answer can be longer: a longer location could not be made anywhere.
constexpr std::size_t longest_answer = longest_path;

bool ask(std::string_view question) {
  return say(std::string(question) + "\n>>");
}

// The next word of standard input, up to white space as formatted extraction reads one, and
// nothing when the input ends first. Of a word longer than longest_answer, one byte more is kept.
std::optional<std::string> read_word() {
  std::cin >> std::ws;
  if (std::cin.peek() == std::char_traits<char>::eof()) return std::nullopt;
  std::string word;
  while (word.size() <= longest_answer) {
    const auto next = std::cin.peek();
    if (next == std::char_traits<char>::eof() || std::isspace(next)) break;
    word += static_cast<char>(std::cin.get());
  }
  return word;
}

// Reads the answer to the question, told on standard error when there is none.
std::optional<std::string> read_answer(std::string_view what) {
  auto word = read_word();
  if (!word) {
    complain("cannot read " + std::string(what) + ": the input ended");
  } else if (word->size() > longest_answer) {
    complain("cannot read " + std::string(what) + ": \"" + shown(*word) + "\" is too long");
    word.reset();
  }
  return word;
}

// A count is a word wholly of decimal digits, after an optional sign, within the range of int
// and not negative.
std::optional<int> ask_count(std::string_view question, std::string_view what) {
  if (!ask(question)) return std::nullopt;
  const auto word = read_answer(what);
  if (!word) return std::nullopt;
  const auto refuse = [&](std::string_view why) {
    complain("cannot read " + std::string(what) + ": \"" + shown(*word) + "\" " + std::string(why));
    return std::nullopt;
  };
  const bool negative = word->front() == '-';
  const std::size_t digits = negative || word->front() == '+' ? 1 : 0;
  if (digits == word->size() ||
      word->find_first_not_of("0123456789", digits) != std::string::npos) {
    return refuse("is not a whole number");
  }
  long long magnitude = 0;
  for (std::size_t at = digits; at < word->size(); ++at) {
    // Held just past the range, so that it never overflows.
    magnitude = std::min(magnitude * 10 + ((*word)[at] - '0'), INT_MAX + 2LL);
  }
  if (magnitude > INT_MAX + (negative ? 1LL : 0LL)) return refuse("is out of range");
  if (negative && magnitude > 0) return refuse("is negative");
  return static_cast<int>(magnitude);
}

std::optional<std::string> ask_location() {
  if (!ask(texts::location_question)) return std::nullopt;
  auto location = read_answer("the location");
  if (!location) return std::nullopt;
  if (const auto fault = gongjv::path_fault(*location); !fault.empty()) {
    complain("cannot read the location: \"" + shown(*location) + "\": " + fault);
    return std::nullopt;
  }
  return location;
}

// The dialogue's last line. On a terminal it is ended, so that the shell's prompt comes on a
// line of its own; a file or a pipe gets exactly the text.
bool say_last(std::string_view text) {
  return say(std::string(text) + (gongjv::output_is_terminal() ? "\n" : ""));
}

}  // namespace

int main() {
  gongjv::secure_standard_streams();
  gongjv::set_text_code_page(texts::code_page);
  gongjv::biaoti(50, 25, std::string(texts::title));
  gongjv::de(15);

  const auto layers = ask_count(texts::layers_question, "the number of layers");
  if (!layers) return 1;
  const auto per_folder = ask_count(texts::count_question, "the number of folders in each folder");
  if (!per_folder) return 1;
  n1 = *per_folder;
  const auto location = ask_location();
  if (!location) return 1;
  if (const auto room = check_room(*layers, *location); !room.fits) {
    const auto room_text = std::to_string(room.room);
    complain("the tree needs " + shown(room.total) + " folders, more than " + room_text +
             " of them new, but the file system has room for " + room_text + " more");
    return 1;
  }

  if (!say(std::string(texts::working) + "\n")) return 1;
  progress_line progress(tree_folders(*layers, n1));
  const auto outcome =
      dfs(*layers, *location, [&](unsigned long long reached) { progress.update(reached); });
  progress.erase();
  if (!outcome.complete) {
    complain("cannot make " + shown(outcome.failed_path) + ": " + outcome.reason);
    say_last(texts::failed);
    return 1;
  }
  return say_last(texts::done) ? 0 : 1;
}

// wenjian: asks for a depth, a number of folders per folder and a location, then builds the tree;
// or, given them as arguments, builds it without asking.
#include <cctype>
#include <gongjv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "answers.h"
#include "command_line.h"
#include "last_resort.h"
#include "output.h"
#include "progress.h"
#include "shown.h"
#include "texts.h"
#include "translation.h"
#include "tree.h"

using gongjv::detail::fill;
using gongjv::detail::tr_text;

namespace {

bool ask(std::string_view question) {
  return say(std::string(question) + "\n>>");
}

// The next word of standard input, up to white space as formatted extraction reads one, or why
// there is none: the input ended, or it held more blanks before the word than any answer may be
// long, so that endless blank input (yes '' | wenjian) is refused as an endless word is. Of a
// word longer than longest_answer, one byte more is kept.
struct typed_word {
  std::string word;
  std::string missing;  // empty when a word was read
};
typed_word read_word() {
  for (std::size_t blanks = 0;; ++blanks) {
    const auto next = std::cin.peek();
    if (next == std::char_traits<char>::eof()) return {{}, tr_text("the input ended")};
    if (!std::isspace(next)) break;
    if (blanks == longest_answer) {
      return {
          {},
          fill(tr_text("more than %s blanks came before it"), {std::to_string(longest_answer)})};
    }
    std::cin.get();
  }
  std::string word;
  while (word.size() <= longest_answer) {
    const auto next = std::cin.peek();
    if (next == std::char_traits<char>::eof() || std::isspace(next)) break;
    word += static_cast<char>(std::cin.get());
  }
  return {std::move(word), {}};
}

// Asks the question and reads its answer by the rules of answers.h, told on standard error when
// there is none or it is refused.
template <typename Value>
std::optional<Value> ask_for(std::string_view question, answer which,
                             reading<Value> (*read)(std::string_view)) {
  if (!ask(question)) return std::nullopt;
  const auto typed = read_word();
  if (!typed.missing.empty()) {
    complain(answer_refused(which, typed.missing));
    return std::nullopt;
  }
  auto given = read(typed.word);
  if (!given.value) complain(answer_refused(which, given.refusal));
  return std::move(given.value);
}

// The dialogue's last line. On a terminal it is ended, so that the shell's prompt comes on a
// line of its own; a file or a pipe gets exactly the text.
bool say_last(std::string_view text) {
  return say(std::string(text) + (gongjv::output_is_terminal() ? "\n" : ""));
}

int run(int count, char** arguments) {
  gongjv::secure_standard_streams();
  gongjv::set_text_code_page(texts::code_page);
  if (count > 1) {
    // In the texts' code page, as the answers typed are: on Windows from the wide command line.
    const auto words = gongjv::command_line_arguments(count, arguments);
    std::vector<const char*> given;
    for (std::size_t at = 1; at < words.size(); ++at) given.push_back(words[at].c_str());
    return run_command_line(static_cast<int>(given.size()), given.data());
  }
  gongjv::biaoti(50, 25, std::string(texts::title));
  gongjv::de(15);

  const auto layers = ask_for(texts::layers_question, answer::layers, read_count);
  if (!layers) return 1;
  const auto per_folder = ask_for(texts::count_question, answer::folders, read_count);
  if (!per_folder) return 1;
  n1 = *per_folder;
  const auto location = ask_for(texts::location_question, answer::location, read_location);
  if (!location) return 1;
  const auto room = check_room(*layers, *location);
  if (!room.fits) {
    complain(room_refusal(room.total, room.room));
    return 1;
  }

  if (!say(std::string(texts::working) + "\n")) return 1;
  progress_line progress(room.total);
  const auto outcome =
      dfs(*layers, *location, [&](unsigned long long reached) { progress.update(reached); });
  progress.erase();
  if (!outcome.complete) {
    complain(tree_fault_message({outcome.failed_step, outcome.failed_path, outcome.reason}));
    say_last(texts::failed);
    return 1;
  }
  return say_last(texts::done) ? 0 : 1;
}

}  // namespace

int main(int count, char** arguments) {
  return gongjv::programs::run_to_the_end("wenjian", [&] { return run(count, arguments); });
}

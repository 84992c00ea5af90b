// The rules for the three answers, one place for both forms of the program: the dialogue's
// typed answers and the command line's arguments are read alike and refused in the same words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tree.h"

// No answer can be longer: a longer location could not be made anywhere.
inline constexpr std::size_t longest_answer = longest_path;

// The three answers, and the message that refuses one: "cannot read the number of layers:
// REFUSAL".
enum class answer { layers, folders, location };
std::string answer_refused(answer which, const std::string& refusal);

// What an answer gives, or why it is refused: the answer as the message shows it and the reason.
template <typename Value>
struct reading {
  std::optional<Value> value;
  std::string refusal;
};

// A count is one word wholly of decimal digits after an optional sign, within the range of int
// and not negative ("-0" is 0).
reading<int> read_count(std::string_view word);

// A location is any path that may be tried: not empty, no NUL byte, on Windows none of the
// characters no path may hold.
reading<std::string> read_location(std::string_view word);

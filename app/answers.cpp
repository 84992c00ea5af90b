#include "answers.h"

#include <algorithm>
#include <climits>
#include <gongjv>
#include <utility>

#include "shown.h"

namespace {

std::string quoted(std::string_view word) {
  return '"' + shown(word) + '"';
}

template <typename Value>
std::optional<reading<Value>> too_long(std::string_view word) {
  if (word.size() <= longest_answer) return std::nullopt;
  return reading<Value>{std::nullopt, quoted(word) + " is too long"};
}

}  // namespace

reading<int> read_count(std::string_view word) {
  if (auto refused = too_long<int>(word)) return *refused;
  const auto refuse = [&](std::string_view why) {
    return reading<int>{std::nullopt, quoted(word) + ' ' + std::string(why)};
  };
  const bool negative = !word.empty() && word.front() == '-';
  const std::size_t digits = negative || (!word.empty() && word.front() == '+') ? 1 : 0;
  if (digits == word.size() || word.find_first_not_of("0123456789", digits) != word.npos) {
    return refuse("is not a whole number");
  }
  long long magnitude = 0;
  for (std::size_t at = digits; at < word.size(); ++at) {
    // Held just past the range, so that it never overflows.
    magnitude = std::min(magnitude * 10 + (word[at] - '0'), INT_MAX + 2LL);
  }
  if (magnitude > INT_MAX + (negative ? 1LL : 0LL)) return refuse("is out of range");
  if (negative && magnitude > 0) return refuse("is negative");
  return {static_cast<int>(magnitude), {}};
}

reading<std::string> read_location(std::string_view word) {
  if (auto refused = too_long<std::string>(word)) return *refused;
  std::string location(word);
  if (const auto fault = gongjv::path_fault(location); !fault.empty()) {
    return {std::nullopt, quoted(word) + ": " + fault};
  }
  return {std::move(location), {}};
}

/*
 * Turns one typed word or argument into a count or a path, or into the sentence that refuses it;
 * both readers test the length first, and answer_refused puts the lead-in before the reason they
 * return.
 */
#include "answers.h"

#include <algorithm>
#include <climits>
#include <gongjv>
#include <utility>

#include "shown.h"
#include "translation.h"

using gongjv::detail::fill;
using gongjv::detail::tr_text;

namespace {

template <typename Value>
std::optional<reading<Value>> too_long(std::string_view word) {
  if (word.size() <= longest_answer) return std::nullopt;
  return reading<Value>{std::nullopt, fill(tr_text("\"%s\" is too long"), {shown(word)})};
}

}  // namespace

std::string answer_refused(answer which, const std::string& refusal) {
  switch (which) {
    case answer::layers:
      return fill(tr_text("cannot read the number of layers: %s"), {refusal});
    case answer::folders:
      return fill(tr_text("cannot read the number of folders in each folder: %s"), {refusal});
    case answer::location:
      break;
  }
  return fill(tr_text("cannot read the location: %s"), {refusal});
}

reading<int> read_count(std::string_view word) {
  if (auto refused = too_long<int>(word)) return *refused;
  const auto refuse = [&](std::string why) {
    return reading<int>{std::nullopt, fill(why, {shown(word)})};
  };
  const bool negative = !word.empty() && word.front() == '-';
  // Steps over one sign. An empty word, or a sign alone, then leaves digits equal to the word's
  // size and is refused as no whole number.
  const std::size_t digits = negative || (!word.empty() && word.front() == '+') ? 1 : 0;
  if (digits == word.size() || word.find_first_not_of("0123456789", digits) != word.npos) {
    return refuse(tr_text("\"%s\" is not a whole number"));
  }
  long long magnitude = 0;
  for (std::size_t at = digits; at < word.size(); ++at) {
    // Held just past the range, so that it never overflows.
    magnitude = std::min(magnitude * 10 + (word[at] - '0'), INT_MAX + 2LL);
  }
  // The magnitude of INT_MIN is let through here, so "-2147483648" is refused below as negative,
  // while "-2147483649" is out of range. The cap above, INT_MAX + 2, is 2147483649 and so still
  // exceeds both limits.
  if (magnitude > INT_MAX + (negative ? 1LL : 0LL))
    return refuse(tr_text("\"%s\" is out of range"));
  if (negative && magnitude > 0) return refuse(tr_text("\"%s\" is negative"));
  return {static_cast<int>(magnitude), {}};
}

reading<std::string> read_location(std::string_view word) {
  if (auto refused = too_long<std::string>(word)) return *refused;
  std::string location(word);
  if (const auto fault = gongjv::path_fault(location); !fault.empty()) {
    return {std::nullopt, fill(tr_text("\"%s\": %s"), {shown(word), fault})};
  }
  return {std::move(location), {}};
}

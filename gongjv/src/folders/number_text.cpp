#include <algorithm>
#include <gongjv>

namespace gongjv {

std::string in_str(long long n) {
  static const std::string digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  // The magnitude of the smallest long long has no long long of its own.
  unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : n;
  std::string text;
  do {
    text += digits[magnitude % 10];
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) text += '-';
  std::reverse(text.begin(), text.end());
  return text;
}

}  // namespace gongjv

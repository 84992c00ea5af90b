/*
 * Runs in_str over a table of numbers and compares each result with the exact decimal text
 * expected, so a stray sign, a leading zero or a lost digit fails.
 */
#include <gtest/gtest.h>

#include <climits>
#include <gongjv>

namespace gongjv {
namespace {

struct number_case {
  long long number;
  const char* text;
};

class in_str_test : public ::testing::TestWithParam<number_case> {};

TEST_P(in_str_test, writes_decimal_digits) {
  EXPECT_EQ(in_str(GetParam().number), GetParam().text);
}

// The limits matter most: -LLONG_MIN does not fit in a long long, so a conversion that negates
// first and then takes digits would overflow.
INSTANTIATE_TEST_SUITE_P(numbers, in_str_test,
                         ::testing::Values(number_case{0, "0"}, number_case{1, "1"},
                                           number_case{9, "9"}, number_case{10, "10"},
                                           number_case{300, "300"},
                                           number_case{1000000007, "1000000007"},
                                           number_case{LLONG_MAX, "9223372036854775807"},
                                           number_case{-1, "-1"}, number_case{-300, "-300"},
                                           number_case{LLONG_MIN, "-9223372036854775808"}));

}  // namespace
}  // namespace gongjv

/*
 * Checks two palettes against one table of expected attributes, first through the lookups djde1
 * and pzde1, then through djde2 and pzde2, which set the console's attribute. The first palette
 * has entries for 1 to 9 and the second for 1 to 5; an index outside them gives 7, down to INT_MIN
 * and up to INT_MAX.
 */
#include <climits>
#include <gongjv>
#include <ostream>
#include <string>

#include "fakes/recording_platform.h"

namespace gongjv {
namespace {

struct palette_case {
  int index;
  int djde;
  int pzde;
};

// Shown in the test's name and in failure messages.
void PrintTo(const palette_case& c, std::ostream* out) {
  *out << "index " << c.index << ": djde " << c.djde << ", pzde " << c.pzde;
}

class palettes : public fake::recorded_test, public ::testing::WithParamInterface<palette_case> {};

TEST_P(palettes, lookup_gives_the_table_attribute_and_apply_sets_the_same) {
  const auto [index, djde, pzde] = GetParam();
  EXPECT_EQ(djde1(index), djde);
  EXPECT_EQ(pzde1(index), pzde);

  djde2(index);
  EXPECT_EQ(console().attribute, djde);
  pzde2(index);
  EXPECT_EQ(console().attribute, pzde);
}

INSTANTIATE_TEST_SUITE_P(
    every_index_and_beyond, palettes,
    ::testing::Values(palette_case{INT_MIN, 7, 7}, palette_case{-1, 7, 7}, palette_case{0, 7, 7},
                      palette_case{1, 7, 15}, palette_case{2, 15, 10}, palette_case{3, 2, 11},
                      palette_case{4, 10, 14}, palette_case{5, 3, 4}, palette_case{6, 11, 7},
                      palette_case{7, 9, 7}, palette_case{8, 14, 7}, palette_case{9, 12, 7},
                      palette_case{10, 7, 7}, palette_case{11, 7, 7}, palette_case{INT_MAX, 7, 7}),
    [](const ::testing::TestParamInfo<palette_case>& info) {
      // A test name can't hold a minus sign. Subtracting as unsigned also works for INT_MIN, whose
      // negation overflows an int: it gives 2147483648.
      const int index = info.param.index;
      return index < 0 ? "minus_" + std::to_string(0U - static_cast<unsigned>(index))
                       : std::to_string(index);
    });

}  // namespace
}  // namespace gongjv

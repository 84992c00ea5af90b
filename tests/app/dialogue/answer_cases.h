// The answers both forms of wenjian take alike: typed into the dialogue, or as the words of
// its command line. Each input is three words; the command line gets them split at white
// space, as the dialogue reads them.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace gongjv::testing {

using tree = std::set<std::string>;

// Answers that build a tree: the counts' words, then the location.
struct tree_case {
  const char* name;
  std::string numbers;   // the answers before the location
  std::string location;  // below the temporary folder, '/' for the separator
  std::string after;     // what follows the location
  tree made;
};

inline const tree example = {"w1/",    "w1/w1/", "w1/w2/", "w1/w3/", "w2/",    "w2/w1/",
                             "w2/w2/", "w2/w3/", "w3/",    "w3/w1/", "w3/w2/", "w3/w3/"};

inline const std::vector<tree_case> tree_answers = {
    {"example", "2\n3\n", "", "\n", example},
    {"on_one_line", "2 3 ", "", "", example},
    {"signs_and_leading_zeros", "+2\t003\r\n", "", "\n", example},
    {"zero_layers_make_the_location", "0\n5\n", "new/deeper", "\n", {"new/", "new/deeper/"}},
    {"zero_folders_make_the_location", "2\n0\n", "new/", "\n", {"new/"}},
    {"minus_zero_is_zero", "2\n-0\n", "new", "\n", {"new/"}},
    {"no_trailing_separator_puts_the_first_level_beside",
     "1\n2\n",
     "out",
     "\n",
     {"outw1/", "outw2/"}},
    {"twelve_folders",
     "1\n12\n",
     "",
     "\n",
     {"w1/", "w2/", "w3/", "w4/", "w5/", "w6/", "w7/", "w8/", "w9/", "w10/", "w11/", "w12/"}}};

// Answers that are refused: the number of the question refused (from 1) and the start of the
// line that says why, after "wenjian: cannot read ".
struct refused_case {
  const char* name;
  std::string input;
  int questions_asked;
  std::string complaint;
};

inline const std::string layers = "the number of layers: ";
inline const std::string folders = "the number of folders in each folder: ";
inline const std::string location = "the location: ";

inline const std::vector<refused_case> refused_answers = {
    {"number_then_letters", "2x 3 o/", 1, layers + "\"2x\" is not a whole number"},
    {"folders_then_letters", "2 3x target/", 2, folders + "\"3x\" is not a whole number"},
    {"a_fraction", "2 3.5 o/", 2, folders + "\"3.5\" is not a whole number"},
    {"an_exponent", "1e3 2 o/", 1, layers + "\"1e3\" is not a whole number"},
    {"hexadecimal_layers", "0x2 2 o/", 1, layers + "\"0x2\" is not a whole number"},
    {"hexadecimal_folders", "2 0x2 o/", 2, folders + "\"0x2\" is not a whole number"},
    {"a_lone_plus", "+ 2 o/", 1, layers + "\"+\" is not a whole number"},
    {"a_sign_after_digits", "1 2- o/", 2, folders + "\"2-\" is not a whole number"},
    {"negative_layers", "-1\n2\nx/\n", 1, layers + "\"-1\" is negative"},
    {"negative_folders", "2 -3 o/", 2, folders + "\"-3\" is negative"},
    {"the_smallest_int_of_folders", "1 -2147483648 o/", 2, folders + "\"-2147483648\" is negative"},
    {"folders_below_int", "1 -2147483649 x/", 2, folders + "\"-2147483649\" is out of range"},
    {"control_characters_shown_escaped", "\x1b[2J\x07\x7f 2 o/", 1,
     layers + "\"\\x1b[2J\\x07\\x7f\" is not a whole number"}};

}  // namespace gongjv::testing

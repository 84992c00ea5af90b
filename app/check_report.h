// What wenjian --check says of a tree: the differences by kind, the first of each named.
#pragma once

#include <gongjv>
#include <string>

// The report, each line starting with prefix: for each kind found, its count and the paths of
// its first examples (then "and N more"), and last what was read, with the verdict.
std::string check_report(const gongjv::tree_check& check, const std::string& prefix);

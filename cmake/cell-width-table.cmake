# Writes the code point ranges that the display width of a UTF-8 text is counted from, taken from
# the Unicode data files of the distribution (Debian package unicode-data), so that a new Unicode
# version needs no edit here:
#   cmake -DUNICODE_DATA=<folder> -DOUTPUT=<header> -P cell-width-table.cmake
# No cell: nonspacing and enclosing marks, format and control characters, and the vowels and
# final consonants of conjoining Hangul, which join the syllable before them. The soft hyphen is
# the one format character a terminal draws, as a hyphen. Two cells: East Asian Wide and
# Fullwidth, with the blocks whose unassigned code points the data gives as wide.

cmake_minimum_required(VERSION 3.25)

# The ranges of the lines of FILE whose value matches PATTERN, as first-last.
function(read_ranges file pattern out)
  file(STRINGS ${file} lines
       REGEX "^(# @missing: )?[0-9A-F]+(\\.\\.[0-9A-F]+)? *; *(${pattern})( |#|$)")
  set(ranges)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "([0-9A-F]+)(\\.\\.([0-9A-F]+))?" range "${line}")
    set(first ${CMAKE_MATCH_1})
    set(last ${CMAKE_MATCH_3})
    if("${last}" STREQUAL "")
      set(last ${first})
    endif()
    math(EXPR first "0x${first}")
    math(EXPR last "0x${last}")
    list(APPEND ranges "${first}-${last}")
  endforeach()
  set(${out} ${ranges} PARENT_SCOPE)
endfunction()

# RANGES sorted, with those that overlap or touch joined.
function(merge_ranges ranges out)
  list(SORT ranges COMPARE NATURAL)
  set(merged)
  set(open_first -2)
  set(open_last -2)
  foreach(range IN LISTS ranges)
    string(REPLACE "-" ";" bounds ${range})
    list(GET bounds 0 first)
    list(GET bounds 1 last)
    math(EXPR next "${open_last} + 1")
    if(first LESS_EQUAL next)
      if(last GREATER open_last)
        set(open_last ${last})
      endif()
    else()
      if(open_first GREATER_EQUAL 0)
        list(APPEND merged "${open_first}-${open_last}")
      endif()
      set(open_first ${first})
      set(open_last ${last})
    endif()
  endforeach()
  if(open_first GREATER_EQUAL 0)
    list(APPEND merged "${open_first}-${open_last}")
  endif()
  set(${out} ${merged} PARENT_SCOPE)
endfunction()

# RANGES as the initialisers of a C++ array.
function(array_text ranges out)
  set(text)
  foreach(range IN LISTS ranges)
    string(REPLACE "-" ";" bounds ${range})
    list(GET bounds 0 first)
    list(GET bounds 1 last)
    math(EXPR first "${first}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR last "${last}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND text "    {${first}, ${last}},\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(categories ${UNICODE_DATA}/extracted/DerivedGeneralCategory.txt)
set(east_asian_widths ${UNICODE_DATA}/extracted/DerivedEastAsianWidth.txt)
set(hangul_syllable_types ${UNICODE_DATA}/HangulSyllableType.txt)

read_ranges(${categories} "Mn|Me|Cf|Cc" marks_and_controls)
list(REMOVE_ITEM marks_and_controls 173-173)  # U+00AD SOFT HYPHEN, a line of its own
read_ranges(${hangul_syllable_types} "V|T" jamo)
merge_ranges("${marks_and_controls};${jamo}" no_cell)
read_ranges(${east_asian_widths} "W|F|Wide|Fullwidth" wide)
merge_ranges("${wide}" two_cells)
array_text("${no_cell}" zero_text)
array_text("${two_cells}" wide_text)

file(STRINGS ${categories} version LIMIT_COUNT 1)
string(REGEX REPLACE "^# DerivedGeneralCategory-(.*)\\.txt$" "\\1" version "${version}")

file(WRITE ${OUTPUT} "// Made by cmake/cell-width-table.cmake from the Unicode ${version} data files.
#pragma once

namespace gongjv::cell_width_table {

struct code_point_range {
  char32_t first, last;
};

// Sorted by first code point; no two overlap.
inline constexpr code_point_range no_cell[] = {
${zero_text}};

inline constexpr code_point_range two_cells[] = {
${wide_text}};

}  // namespace gongjv::cell_width_table
")

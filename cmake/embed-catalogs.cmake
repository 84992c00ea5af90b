# Writes the compiled catalogs as C++ arrays:
#   cmake -DLANGUAGES=zh_CN;zh_TW -DCATALOGS=<folder of .mo> -DOUTPUT=<header> -P embed-catalogs.cmake
cmake_minimum_required(VERSION 3.25)
set(text "// Made by cmake/embed-catalogs.cmake from po/*.po.\n#pragma once\n\n#include <cstddef>\n\n")
string(APPEND text "namespace gongjv::detail {\n\n")
set(table)
foreach(language IN LISTS LANGUAGES)
  file(READ ${CATALOGS}/${language}.mo bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  string(APPEND text "inline constexpr unsigned char catalog_${language}[] = {\n${bytes}};\n\n")
  string(APPEND table "    {\"${language}\", catalog_${language}, sizeof catalog_${language}},\n")
endforeach()
string(APPEND text "struct embedded_catalog {\n  const char* language;\n"
       "  const unsigned char* bytes;\n  std::size_t size;\n};\n\n"
       "inline constexpr embedded_catalog embedded_catalogs[] = {\n${table}};\n\n"
       "}  // namespace gongjv::detail\n")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)

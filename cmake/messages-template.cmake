# Extracts the marked messages of the sources (see gongjv/src/translation.h) into a template:
#   cmake -DXGETTEXT=<xgettext> -DSOURCE=<tree> -DVERSION=<version> -DOUTPUT=<.pot> -P messages-template.cmake
# Locations name the file alone and the creation date is left out, so that the template changes
# only when a message does.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE sources RELATIVE ${SOURCE} ${SOURCE}/gongjv/src/*.cpp ${SOURCE}/gongjv/src/*.h
     ${SOURCE}/app/*.cpp ${SOURCE}/app/*.h
     ${SOURCE}/tools/*.cpp ${SOURCE}/tools/*.h)
list(SORT sources)
execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword --keyword=tr
          --keyword=tr_plural:1,2 --keyword=tr_text --keyword=tr_text_plural:1,2
          --keyword=tr_mark --keyword=tr_mark_plural:1,2 --flag=fill:1:c-format
          --add-comments=TRANSLATORS: --add-location=file --package-name=wenjian
          --package-version=${VERSION} --msgid-bugs-address= --output=- ${sources}
  WORKING_DIRECTORY ${SOURCE}
  OUTPUT_VARIABLE template
  ERROR_VARIABLE complaints
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "xgettext failed: ${complaints}")
endif()
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" template "${template}")
file(WRITE ${OUTPUT} "${template}")

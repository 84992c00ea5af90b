# The message catalogs: po/<language>.po, compiled by msgfmt and carried inside the library as
# bytes (embed-catalogs.cmake), so that a program speaks its reader's language with no file
# installed, on every platform and in the static build. The template po/wenjian.pot is made
# from the sources by xgettext (messages-template.cmake):
#   cmake --build <build> --target messages-template   # after marking or changing a message
#   cmake --build <build> --target messages-update     # merges the template into every .po
set(GONGJV_CATALOG_LANGUAGES zh_CN zh_TW CACHE INTERNAL "The languages of po/, besides English")
find_program(GONGJV_MSGFMT msgfmt)
if(NOT GONGJV_MSGFMT)
  gongjv_missing("msgfmt, which compiles the message catalogs," gettext)
endif()
find_program(GONGJV_XGETTEXT xgettext)
find_program(GONGJV_MSGMERGE msgmerge)
find_program(GONGJV_MSGCMP msgcmp)

set(GONGJV_CATALOG_DIR ${CMAKE_BINARY_DIR}/catalogs)
set(compiled)
foreach(language IN LISTS GONGJV_CATALOG_LANGUAGES)
  set(mo ${GONGJV_CATALOG_DIR}/${language}.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GONGJV_CATALOG_DIR}
    COMMAND ${GONGJV_MSGFMT} --check -o ${mo} ${PROJECT_SOURCE_DIR}/po/${language}.po
    DEPENDS ${PROJECT_SOURCE_DIR}/po/${language}.po
    COMMENT "Compiling the ${language} messages"
    VERBATIM)
  list(APPEND compiled ${mo})
endforeach()
set(GONGJV_CATALOGS_HEADER ${CMAKE_BINARY_DIR}/generated/message_catalogs.h)
add_custom_command(
  OUTPUT ${GONGJV_CATALOGS_HEADER}
  COMMAND ${CMAKE_COMMAND} "-DLANGUAGES=${GONGJV_CATALOG_LANGUAGES}"
          -DCATALOGS=${GONGJV_CATALOG_DIR} -DOUTPUT=${GONGJV_CATALOGS_HEADER}
          -P ${PROJECT_SOURCE_DIR}/cmake/embed-catalogs.cmake
  DEPENDS ${compiled} ${PROJECT_SOURCE_DIR}/cmake/embed-catalogs.cmake
  COMMENT "Embedding the message catalogs"
  VERBATIM)

set(template_command ${CMAKE_COMMAND} -DXGETTEXT=${GONGJV_XGETTEXT}
    -DSOURCE=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION})
add_custom_target(messages-template
  COMMAND ${template_command} -DOUTPUT=${PROJECT_SOURCE_DIR}/po/wenjian.pot
          -P ${PROJECT_SOURCE_DIR}/cmake/messages-template.cmake
  COMMENT "Extracting the marked messages into po/wenjian.pot")
set(merges)
foreach(language IN LISTS GONGJV_CATALOG_LANGUAGES)
  list(APPEND merges COMMAND ${GONGJV_MSGMERGE} --quiet --update --backup=off --add-location=file
       ${PROJECT_SOURCE_DIR}/po/${language}.po ${PROJECT_SOURCE_DIR}/po/wenjian.pot)
endforeach()
add_custom_target(messages-update ${merges} COMMENT "Merging po/wenjian.pot into the catalogs")

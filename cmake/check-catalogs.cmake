# Fails when the catalogs fall behind the sources:
#   cmake -DXGETTEXT=.. -DMSGFMT=.. -DMSGCMP=.. -DSOURCE=<tree> -DVERSION=.. -DLANGUAGES=..
#         -DWORK=<scratch folder> -P check-catalogs.cmake
# the template po/wenjian.pot is not what the sources mark now; or a catalog leaves a message
# out, has it fuzzy or untranslated (msgcmp), differs from it in its placeholders or is not
# clean by msgfmt --check.
cmake_minimum_required(VERSION 3.25)
if(NOT LANGUAGES)
  message(FATAL_ERROR "no catalog named to check")
endif()
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -DXGETTEXT=${XGETTEXT} -DSOURCE=${SOURCE} -DVERSION=${VERSION}
          -DOUTPUT=${WORK}/wenjian.pot -P ${CMAKE_CURRENT_LIST_DIR}/messages-template.cmake
  COMMAND_ERROR_IS_FATAL ANY)
file(READ ${WORK}/wenjian.pot extracted)
file(READ ${SOURCE}/po/wenjian.pot committed)
set(faults 0)
if(NOT extracted STREQUAL committed)
  message(SEND_ERROR "po/wenjian.pot is not what the sources mark: build the target "
                     "messages-template, then messages-update, and translate what is new")
  set(faults 1)
endif()
foreach(language IN LISTS LANGUAGES)
  set(po ${SOURCE}/po/${language}.po)
  execute_process(COMMAND ${MSGFMT} --check -o ${WORK}/${language}.mo ${po}
                  RESULT_VARIABLE failed ERROR_VARIABLE said)
  if(failed OR NOT said STREQUAL "")
    message(SEND_ERROR "po/${language}.po is not clean by msgfmt --check:\n${said}")
    set(faults 1)
  endif()
  execute_process(COMMAND ${MSGCMP} ${po} ${WORK}/wenjian.pot
                  RESULT_VARIABLE failed ERROR_VARIABLE said)
  if(failed)
    message(SEND_ERROR "po/${language}.po lacks messages of the sources:\n${said}")
    set(faults 1)
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "the message catalogs need work")
endif()

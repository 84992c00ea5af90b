# Makes PAGE, the manual page of PROGRAM in LANGUAGE (zh_CN or zh_TW), from the program's own
# --help and --version in that language, by help2man; NAME_FILE gives the page's NAME line.
# help2man's own words (the headings, and the words 用法 and 或者 by which it finds the synopsis
# in the help) exist in Simplified Chinese only, so it runs in the zh_CN locale while LANGUAGE
# picks the program's language, and a Traditional page gets Traditional headings here.
# help2man clears LANGUAGE for the program it runs; env in the command it runs sets it again,
# and the program is named from its own folder so that the command needs no quoting.
#   cmake -DHELP2MAN=... -DPROGRAM=... -DLANGUAGE=... -DNAME_FILE=... -DPAGE=... -P this
get_filename_component(folder ${PROGRAM} DIRECTORY)
get_filename_component(name ${PROGRAM} NAME)
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --locale=zh_CN.UTF-8 --include=${NAME_FILE}
          --output=${PAGE} "env LANGUAGE=${LANGUAGE} ./${name}"
  WORKING_DIRECTORY ${folder} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man could not make ${PAGE}")
endif()
file(READ ${PAGE} page)
# Without the zh_CN locale help2man speaks English and finds no synopsis in Chinese help.
if(NOT page MATCHES "\n\\.SH 摘要\n")
  message(FATAL_ERROR "${PAGE} has no synopsis: help2man needs the zh_CN.UTF-8 locale")
endif()
if(LANGUAGE STREQUAL "zh_TW")
  # help2man's headings and manual name, in the words of Taiwan.
  foreach(pair "名称=名稱" "摘要=概要" "描述=說明" "选项=選項" "环境=環境" "文件=檔案"
               "示例=範例" "报告程序臭虫=回報錯誤" "版权=著作權" "参见=參見")
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 simplified)
    list(GET pair 1 traditional)
    string(REPLACE "\n.SH ${simplified}\n" "\n.SH ${traditional}\n" page "${page}")
  endforeach()
  string(REPLACE "\"用户命令\"" "\"使用者命令\"" page "${page}")
endif()
# groff breaks Chinese text between any two characters once zh.tmac is loaded (without it a
# sentence is one word), and needs no English hyphenation. A line end between two Chinese
# characters is no space in Chinese.
string(REGEX REPLACE "\n(\\.TH [^\n]*\n)" "\n.mso zh.tmac\n\\1.nh\n" page "${page}")
# A request (a line starting with a dot) keeps its line; each join may make the next possible.
set(joined "")
while(NOT joined STREQUAL page)
  set(joined "${page}")
  string(REGEX REPLACE "\n([^.\n][^\n]*[^\n\t -~])\n([^\n\t -~])" "\n\\1\\2" page "${page}")
endwhile()
file(WRITE ${PAGE} "${page}")

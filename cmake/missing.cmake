# gongjv_missing(WHAT PACKAGES [OPTION]) stops configuring with one line that names the Debian
# packages providing WHAT and, when a suite needs it, the option that leaves the suite out.
function(gongjv_missing what packages)
  list(LENGTH packages count)
  if(count GREATER 1)
    list(JOIN packages " and " names)
    set(text "${what} not found: install the Debian packages ${names}")
  else()
    set(text "${what} not found: install the Debian package ${packages}")
  endif()
  if(ARGC GREATER 2)
    string(APPEND text ", or configure with -D${ARGV2}=OFF")
  endif()
  message(FATAL_ERROR "${text}")
endfunction()

# gongjv_require_compiler(COMPILER PACKAGE), before project() or in a tool chain file: CMake's
# own complaint about a compiler it cannot find names no package.
function(gongjv_require_compiler compiler package)
  find_program(found ${compiler} NO_CACHE)
  if(NOT found)
    gongjv_missing(${compiler} ${package})
  endif()
endfunction()

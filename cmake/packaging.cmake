# What a package holds beside the programs, the library and its header, and how cpack makes
# it: a Debian package on Linux, a ZIP for Windows.
include(GNUInstallDirs)

if(WIN32)
  # The ZIP's top folder: the programs in bin/, the README and the licence beside it.
  install(FILES README.md LICENSE DESTINATION .)
else()
  if(TARGET jami AND TARGET wenjian)  # their pages are made by running them
    add_subdirectory(man)
  endif()
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Debian wants the licence as the copyright file, each line of its text indented by one space
  # and a blank line written as a dot.
  file(READ LICENSE license)
  string(STRIP "${license}" license)
  string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
  string(REGEX REPLACE "\n" "\n " GONGJV_LICENSE_TEXT " ${license}")
  configure_file(packaging/copyright.in copyright @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME wenjian)
set(CPACK_PACKAGE_VENDOR "the wenjian authors")
set(CPACK_PACKAGE_CONTACT "the wenjian authors <wenjian@example.org>" CACHE STRING
    "The package's maintainer, as Name <address>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "builds nested folder trees; console and cipher library")
# Lines of at most 80 columns, as Debian's tools show them unwrapped.
set(CPACK_PACKAGE_DESCRIPTION "\
wenjian builds nested folder trees for testing the tools that walk them:
backup, sync and search tools, file walkers and file systems.
.
jami encrypts, decrypts and checks files with a keyless byte cipher that
detects damage and hides text from a casual look; anyone with it can decrypt.
.
gongjv, the static C++ library both are built from, comes with its header,
a CMake package and a pkg-config file.")

if(NOT WIN32)
  # Debian wants a changelog in every package; the date is the build's, or SOURCE_DATE_EPOCH's.
  string(TIMESTAMP GONGJV_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(packaging/changelog.in changelog @ONLY)
  add_custom_command(OUTPUT changelog.gz
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/changelog > changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # dpkg-shlibdeps reads the libraries the programs load.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

# What a package holds beside the programs, the library and its header, and how cpack makes
# it: two Debian packages on Linux, wenjian (the programs, component programs) and libgongjv-dev
# (the library, component development); one ZIP of both for Windows.
include(GNUInstallDirs)

set(GONGJV_PACKAGES programs development)
set(GONGJV_PACKAGE_NAME_programs wenjian)
set(GONGJV_PACKAGE_NAME_development libgongjv-dev)

if(WIN32)
  # The ZIP's top folder: the programs in bin/, the README and the licence beside it.
  install(FILES README.md LICENSE DESTINATION . COMPONENT programs)
else()
  if(TARGET jami AND TARGET wenjian)  # their pages are made by running them
    add_subdirectory(man)
  endif()
  # Debian wants the licence as the copyright file, each line of its text indented by one space
  # and a blank line written as a dot; and a changelog, dated by the build or SOURCE_DATE_EPOCH.
  file(READ LICENSE license)
  string(STRIP "${license}" license)
  string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
  string(REGEX REPLACE "\n" "\n " GONGJV_LICENSE_TEXT " ${license}")
  configure_file(packaging/copyright.in copyright @ONLY)
  string(TIMESTAMP GONGJV_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(packaging/changelog.in changelog @ONLY)
  add_custom_command(OUTPUT changelog.gz
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/changelog > changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS changelog.gz)
  # Each package has its own documentation folder, named after it. These are Debian's files:
  # only the packages' component installs write them, never a plain cmake --install to a prefix.
  foreach(component IN LISTS GONGJV_PACKAGES)
    install(FILES README.md ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${GONGJV_PACKAGE_NAME_${component}}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
endif()

set(CPACK_PACKAGE_NAME wenjian)
set(CPACK_PACKAGE_VENDOR "the wenjian authors")
set(CPACK_PACKAGE_CONTACT "the wenjian authors <wenjian@example.org>" CACHE STRING
    "The package's maintainer, as Name <address>")
if(WIN32)  # each Debian package's summary is the first line of its own description
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "builds nested folder trees; console and cipher library")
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
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL ${GONGJV_PACKAGES})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME wenjian)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
  # dpkg-shlibdeps reads the libraries the programs load.
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
  # Lines of at most 80 columns, as Debian's tools show them unwrapped; the first is the summary.
  set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "builds nested folder trees; encrypts files with jami
wenjian builds nested folder trees for testing the tools that walk them:
backup, sync and search tools, file walkers and file systems.
.
jami encrypts, decrypts and checks files with a keyless byte cipher that
detects damage and hides text from a casual look; anyone with it can decrypt.")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libgongjv-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # The static library's callers link -lgcrypt (SHA-256 of the manifests), and -ltinfo where it
  # reads terminfo entries.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS libgcrypt20-dev)
  if(GONGJV_HAS_TERMINFO)
    string(APPEND CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS ", libncurses-dev")
  endif()
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "console helpers and the jami cipher for C++ (static library)
gongjv is the C++ library wenjian and jami are built from: console helpers
(colours, palettes, window size and title, cursor, mouse, hover buttons) for
POSIX terminals and Windows consoles, a folder tree builder, and jami, a
keyless byte cipher that detects damage. This package holds the static
library, its header <gongjv>, a CMake package and a pkg-config file.")
endif()
include(CPack)

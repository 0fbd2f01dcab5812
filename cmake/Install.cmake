# Installation: the programs into bin/, their manual pages (compressed) into
# share/man/man1/, and the README, the example definition files, the
# copyright file and the changelog into share/doc/kz-tools/, so that
# `cmake --install` and the Debian package of Packaging.cmake lay them out the
# way the system expects.
#
# Installed programs live in bin/, which is never the host's home directory:
# they find KZ.BIN through KZ_HOME, as their manual pages say.

# The documentation directory carries the package's name, as Debian expects.
set(CMAKE_INSTALL_DOCDIR "share/doc/kz-tools" CACHE PATH
    "Documentation directory (README, example definition files)")
include(GNUInstallDirs)

set(kz_contact_default "KZ tools maintainers <kz-tools@example.org>")
# Build directories configured before keep the former default, which was no
# mail address Debian accepts: give them the new one.
if(KZ_PACKAGE_CONTACT STREQUAL "KZ tools maintainers <kz-tools@localhost>")
  set(KZ_PACKAGE_CONTACT "${kz_contact_default}" CACHE STRING
      "Maintainer named in the Debian package and its changelog" FORCE)
endif()
set(KZ_PACKAGE_CONTACT "${kz_contact_default}" CACHE STRING
    "Maintainer named in the Debian package and its changelog")
find_program(KZ_GZIP gzip REQUIRED)
set(kz_generated ${PROJECT_BINARY_DIR}/installed)

# Compressed at build time as Debian wants them: the best compression, no
# name or time in the header, so the bytes depend on the page alone.
function(kz_compressed_file source output)
  get_filename_component(name ${output} NAME_WLE)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${kz_generated}/${name}
                     COMMAND ${KZ_GZIP} -9nf ${kz_generated}/${name}
                     DEPENDS ${source} VERBATIM)
endfunction()

set(kz_programs KZDEFCV KZS KZM kzgen)
set(kz_compressed "")
foreach(program ${kz_programs})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  kz_compressed_file(${PROJECT_SOURCE_DIR}/man/${program}.1 ${kz_generated}/${program}.1.gz)
  install(FILES ${kz_generated}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND kz_compressed ${kz_generated}/${program}.1.gz)
endforeach()

# The changelog names the version of cmake/Version.cmake in its latest entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in kz_changelog_head LIMIT_COUNT 1)
if(NOT kz_changelog_head MATCHES "^kz-tools \\(${KZ_TOOLS_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in has no entry for version ${KZ_TOOLS_VERSION} "
                      "on its first line: add one")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${kz_generated}/changelog.in @ONLY)
kz_compressed_file(${kz_generated}/changelog.in ${kz_generated}/changelog.gz)
list(APPEND kz_compressed ${kz_generated}/changelog.gz)
add_custom_target(compressed_documents ALL DEPENDS ${kz_compressed})

# The copyright file in Debian's machine-readable form, with the licence of
# LICENSE (the MIT licence, which Debian calls Expat).
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kz_license)
if(NOT kz_license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no copyright line followed by the licence text")
endif()
set(kz_copyright_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" kz_license_text)
string(REGEX REPLACE "\n\n" "\n.\n" kz_license_text "${kz_license_text}")
string(REGEX REPLACE "\n" "\n " kz_license_text "${kz_license_text}")
file(WRITE ${kz_generated}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: kz-tools\n"
     "\n"
     "Files: *\n"
     "Copyright: ${kz_copyright_holders}\n"
     "License: Expat\n"
     " ${kz_license_text}\n")

install(FILES ${kz_generated}/copyright ${kz_generated}/changelog.gz
        ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB kz_example_definitions CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.DEF)
install(FILES ${kz_example_definitions} ${PROJECT_SOURCE_DIR}/examples/KZM.INI
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The nightly "KZM run": a systemd service and timer, installed and left
# disabled (the operator names the home in the environment file first), and
# the completion of KZM's commands, options and board labels.
set(KZ_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE PATH "Where the systemd units are installed")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/kz-maintenance.service
              ${PROJECT_SOURCE_DIR}/packaging/systemd/kz-maintenance.timer
        DESTINATION ${KZ_SYSTEMD_UNIT_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/maintenance.env
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/KZM
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)

if(KZ_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${PROJECT_BINARY_DIR}/tests/install)
endif()

# The Debian package: `cpack -G DEB` in the build directory writes
# kz-tools_<version>_<architecture>.deb with what `cmake --install` installs,
# under /usr.

find_program(KZ_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KZ_DPKG_SHLIBDEPS)
  set(kz_shlibdeps_default ON)
else()
  set(kz_shlibdeps_default OFF)
endif()
option(KZ_PACKAGE_SHLIBDEPS
       "Work out the package's library dependencies with dpkg-shlibdeps" ${kz_shlibdeps_default})

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kz-tools")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KZ_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Operator tools of the KZ dial-up bulletin-board host (PC-9801)")
set(CPACK_PACKAGE_DESCRIPTION
    "KZS edits the host's system, channel and board configuration, KZM prunes\n"
    "message boards, compacts file boards and moves the users' read pointers,\n"
    "and KZDEFCV converts the binary configuration files to commented\n"
    "definition files and back. The files are the host's own, Shift-JIS and\n"
    "byte for byte as on MS-DOS.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "comm")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The terminal programs draw with ncursesw (libncursesw6 and libtinfo6); the
# rest is the C runtime, and the C++ runtime where it is not linked in.
# dpkg-shlibdeps finds the same libraries, with the versions this build needs.
if(KZ_PACKAGE_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(KZ_STATIC_CXX_RUNTIME)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libncursesw6, libtinfo6")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libncursesw6, libtinfo6")
endif()

set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)

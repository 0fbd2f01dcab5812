# Installation: the programs into bin/, their manual pages into
# share/man/man1/ and the example definition files into share/doc/, so that
# `cmake --install` and the Debian package of Packaging.cmake lay them out the
# way the system expects.
#
# Installed programs live in bin/, which is never the host's home directory:
# they find KZ.BIN through KZ_HOME, as their manual pages say.

# The documentation directory carries the package's name, as Debian expects.
set(CMAKE_INSTALL_DOCDIR "share/doc/kz-tools" CACHE PATH
    "Documentation directory (README, example definition files)")
include(GNUInstallDirs)

install(TARGETS KZDEFCV RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/KZDEFCV.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The full-screen programs, with their pages, once they are part of the build.
foreach(program KZS KZM)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
# The generator of demo homes, for trying the tools out.
install(TARGETS kzgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB kz_example_definitions CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.DEF)
install(FILES ${kz_example_definitions} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)

if(KZ_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${PROJECT_BINARY_DIR}/tests/install)
endif()

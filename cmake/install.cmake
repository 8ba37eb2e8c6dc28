# What a sysop installs: the door, the reset program, the sysop tool, the login, the telnet and
# web servers, the helper scripts and filter, the shipped defaults that krm-newgame copies into a new game, the manual pages, the
# README and the licence. cmake/package.cmake makes a Debian package of the same files.
#
#   cmake --install BUILD --prefix /opt/krm
#
# The destinations are fixed relative paths, because krm-newgame and krm-door find their
# neighbours relative to their own location: bin/ beside share/krm/, in any prefix.

add_subdirectory(${PROJECT_SOURCE_DIR}/tools ${PROJECT_BINARY_DIR}/tools)

install(TARGETS krm krm-init krm-cp437 krm-sysop krm-login RUNTIME DESTINATION bin)
install(PROGRAMS
        ${PROJECT_SOURCE_DIR}/scripts/krm-newgame
        ${PROJECT_SOURCE_DIR}/scripts/krm-door
        ${PROJECT_SOURCE_DIR}/scripts/krm-telnet-serve
        ${PROJECT_SOURCE_DIR}/scripts/krm-web-serve
        DESTINATION bin)
install(FILES
        ${PROJECT_SOURCE_DIR}/data/tankcfg.cfg
        ${PROJECT_SOURCE_DIR}/data/credits.tnk
        ${PROJECT_SOURCE_DIR}/data/opening.tnk
        ${PROJECT_SOURCE_DIR}/data/Instruct.tnk
        DESTINATION share/krm)
install(FILES
        ${PROJECT_SOURCE_DIR}/man/krm.6
        ${PROJECT_SOURCE_DIR}/man/krm-init.6
        ${PROJECT_SOURCE_DIR}/man/krm-newgame.6
        ${PROJECT_SOURCE_DIR}/man/krm-door.6
        ${PROJECT_SOURCE_DIR}/man/krm-cp437.6
        ${PROJECT_SOURCE_DIR}/man/krm-sysop.6
        ${PROJECT_SOURCE_DIR}/man/krm-login.6
        ${PROJECT_SOURCE_DIR}/man/krm-telnet-serve.6
        ${PROJECT_SOURCE_DIR}/man/krm-web-serve.6
        DESTINATION share/man/man6)
# The servers' shared part, the old names of the servers (which run the commands in bin/), and
# the web page they serve (its terminal parts vendored from npm, with their licences).
install(PROGRAMS
        ${PROJECT_SOURCE_DIR}/scripts/telnet-serve.sh
        ${PROJECT_SOURCE_DIR}/scripts/web-serve.sh
        DESTINATION share/krm)
install(FILES ${PROJECT_SOURCE_DIR}/scripts/serve-common.sh DESTINATION share/krm)
install(FILES
        ${PROJECT_SOURCE_DIR}/web/index.html
        ${PROJECT_SOURCE_DIR}/web/krm.js
        ${PROJECT_SOURCE_DIR}/web/krm.css
        DESTINATION share/krm/web)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/web/vendor/ DESTINATION share/krm/web/vendor)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION share/doc/krm)

if(KRM_BUILD_TESTS)
  # The install test installs this build tree, so everything it installs must be built.
  if(TARGET e2e_tests)
    add_dependencies(e2e_tests krm-cp437 krm-sysop krm-login)
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/shell_tests.cmake)
endif()

# The Debian package: in the build directory,
#
#   cpack -G DEB
#
# packs what cmake/install.cmake installs, under /usr, as krm_VERSION_ARCH.deb. The shared
# libraries the programs need become dependencies through dpkg-shlibdeps (Debian's
# dpkg-dev); the scripts need bash, and krm-newgame sees a running visit through flock.
set(CPACK_PACKAGE_NAME krm)
set(CPACK_PACKAGE_VENDOR "The KRM developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-player tank combat door for a bulletin-board system")
set(CPACK_PACKAGE_DESCRIPTION
    "Up to ten callers of a BBS each command one tank and one home base in a 200 x 200 km\n"
    "arena, and the first visit of each day runs the daily turn for everybody. It holds\n"
    "the door (krm), the reset program (krm-init), a sysop tool for standings, bulletins,\n"
    "checks and commanders (krm-sysop), helpers to set up a game and start the door from a\n"
    "BBS, a password login (krm-login) with telnet and web-page servers for play without a\n"
    "BBS (krm-telnet-serve, krm-web-serve), and the shipped settings and text screens.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The KRM developers")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bash, util-linux")
# The servers without a BBS: websocketd for the web page, socat and telnetd for telnet (named
# again by krm-web-serve and krm-telnet-serve when missing).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db, websocketd, socat, inetutils-telnetd")
include(CPack)

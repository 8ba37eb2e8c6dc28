# The Debian package: in the build directory,
#
#   cmake --build BUILD --target deb        (scripts/build-deb.sh BUILD [OUTDIR] does the same)
#
# stages what cmake/install.cmake installs, under /usr, adds the system user, the systemd units,
# /etc/krm and the logrotate snippet of packaging/debian/, and packs BUILD/krm_VERSION_ARCH.deb
# with dpkg-deb. Its dependencies are the shared libraries that dpkg-shlibdeps (Debian's
# dpkg-dev) finds, with their versions, and the tools the scripts call: bash, flock of
# util-linux, adduser.
add_custom_target(deb
                  COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-deb.sh ${PROJECT_BINARY_DIR}
                  COMMENT "The Debian package krm_*.deb"
                  VERBATIM)
add_dependencies(deb krm krm-init krm-cp437 krm-sysop krm-login)

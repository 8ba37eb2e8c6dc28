# Scenario tests that need real terminals, a telnet server and client, or the Debian package
# tools: shell scripts under tests/e2e/. Each exits 77 when a tool it needs is missing
# (scripts/setup.sh installs them), or when it needs root and runs as another user (the
# package's install, upgrade and services: deb_services, deb_lifecycle, deb_piuparts; the last
# also when the machine's Debian mirror cannot be reached), which CTest reports as skipped.

set(KRM_SHELL_TEST_ENV
    "KRM_BIN=$<TARGET_FILE:krm>"
    "KRM_INIT_BIN=$<TARGET_FILE:krm-init>"
    "KRM_CP437_BIN=$<TARGET_FILE:krm-cp437>"
    "KRM_LOGIN_BIN=$<TARGET_FILE:krm-login>"
    "KRM_SYSOP_BIN=$<TARGET_FILE:krm-sysop>"
    "KRM_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "KRM_BUILD_DIR=${PROJECT_BINARY_DIR}")

foreach(script play_tmux telnet_serve web_serve web_standings deb_package deb_services
               deb_lifecycle deb_piuparts skipped_tests)
  add_test(NAME e2e_${script}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/${script}_test.sh)
  set_tests_properties(e2e_${script} PROPERTIES
                       ENVIRONMENT "${KRM_SHELL_TEST_ENV}"
                       SKIP_RETURN_CODE 77
                       TIMEOUT 120)
endforeach()
# The telnet test logs in a dozen times, each with a deliberately slow password hash.
set_tests_properties(e2e_telnet_serve PROPERTIES TIMEOUT 240)
# Each makes the package from the build (a sanitizer build's programs are large, and lintian
# reads all of them); the last two also install it in a scratch root and run its services or
# its upgrade.
set_tests_properties(e2e_deb_package e2e_deb_services e2e_deb_lifecycle PROPERTIES TIMEOUT 300)
# piuparts first makes a minimal Debian system with debootstrap from the mirror.
set_tests_properties(e2e_deb_piuparts PROPERTIES TIMEOUT 900)

# The league over Debian's binkd, three boards on loopback ports: the mail itself, several days
# of a league, a board that is down for two days, and binkd and the games as two users.
foreach(mode transport days catchup users)
  add_test(NAME e2e_league_binkd_${mode}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/league_binkd_test.sh ${mode})
  set_tests_properties(e2e_league_binkd_${mode} PROPERTIES
                       ENVIRONMENT "${KRM_SHELL_TEST_ENV}"
                       SKIP_RETURN_CODE 77
                       TIMEOUT 240)
endforeach()

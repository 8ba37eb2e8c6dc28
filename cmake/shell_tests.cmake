# Scenario tests that need real terminals, a telnet server and client, or the Debian package
# tools: shell scripts under tests/e2e/. Each exits 77 when a tool it needs is missing
# (scripts/setup.sh installs them), which CTest reports as skipped.

set(KRM_SHELL_TEST_ENV
    "KRM_BIN=$<TARGET_FILE:krm>"
    "KRM_INIT_BIN=$<TARGET_FILE:krm-init>"
    "KRM_CP437_BIN=$<TARGET_FILE:krm-cp437>"
    "KRM_LOGIN_BIN=$<TARGET_FILE:krm-login>"
    "KRM_SYSOP_BIN=$<TARGET_FILE:krm-sysop>"
    "KRM_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "KRM_BUILD_DIR=${PROJECT_BINARY_DIR}")

foreach(script play_tmux telnet_serve web_serve deb_package skipped_tests)
  add_test(NAME e2e_${script}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/${script}_test.sh)
  set_tests_properties(e2e_${script} PROPERTIES
                       ENVIRONMENT "${KRM_SHELL_TEST_ENV}"
                       SKIP_RETURN_CODE 77
                       TIMEOUT 120)
endforeach()
# The telnet test logs in a dozen times, each with a deliberately slow password hash.
set_tests_properties(e2e_telnet_serve PROPERTIES TIMEOUT 240)

#!/usr/bin/env bash
# What scripts/test.sh says after a run in which tests were skipped (it runs CTest through
# scripts/ctest-run.sh): each skipped test by name with the reason it printed, from a real
# CTest run of a small project of its own (one test that lacks its tool, one that passes
# though it prints a SKIP line, one that fails).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

need_env KRM_SOURCE_DIR
need_tool ctest
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(fixture NONE)
enable_testing()
add_test(NAME needs_frob
         COMMAND sh -c "echo 'SKIP: frob is not installed (scripts/setup.sh installs it)'; exit 77")
set_tests_properties(needs_frob PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME passes COMMAND sh -c "echo 'SKIP: only quoted here'; exit 0")
add_test(NAME fails COMMAND sh -c "exit 1")
CMAKE
cmake -S "$work" -B "$work/build" >/dev/null || fail "the fixture does not configure"
status=0
bash "$KRM_SOURCE_DIR/scripts/ctest-run.sh" "$work/build" >"$work/said" 2>&1 || status=$?
[ "$status" != 0 ] || fail "the fixture's failing test gave no failure"
grep -qxF 'skipped: needs_frob: frob is not installed (scripts/setup.sh installs it)' \
  "$work/said" || fail "the skip's reason is not named: $(cat "$work/said")"
[ "$(grep -c '^skipped: ' "$work/said")" = 1 ] || fail "more than the skipped test: $(cat "$work/said")"
grep -qF 'fails' "$work/said" || fail "CTest's own report is missing"

# A run that skips nothing adds nothing and keeps CTest's status.
bash "$KRM_SOURCE_DIR/scripts/ctest-run.sh" "$work/build" -R passes >"$work/clean" 2>&1 ||
  fail "a passing run failed: $(cat "$work/clean")"
grep -q '^skipped: ' "$work/clean" && fail "a run without skips said: $(cat "$work/clean")"
echo "PASS: a skipped test is reported with its reason"

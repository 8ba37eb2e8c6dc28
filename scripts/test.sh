#!/usr/bin/env bash
# Builds everything and runs the whole test suite; each skipped test is named with the reason
# (a missing tool) at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KRM_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
"$root/scripts/build-deps.sh" --tests
# The terminal, telnet, web and package tests' tools: installed as root, as the build's
# libraries are; otherwise named, and the tests that need them are skipped with the reason.
if [ "$(id -u)" -eq 0 ]; then
  "$root/scripts/setup.sh"
else
  "$root/scripts/setup.sh" --check
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
"$root/scripts/ctest-run.sh" "$build" --output-on-failure -j"$jobs" --timeout 300

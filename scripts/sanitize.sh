#!/usr/bin/env bash
# Builds the programs and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test once under them.
#
#   scripts/sanitize.sh              # g++ (or $CXX), build directory build-asan
#   CXX=clang++ scripts/sanitize.sh  # the same with clang
#   KRM_SANITIZE_BUILD_DIR=/tmp/asan scripts/sanitize.sh
#
# Installs nothing: it needs cmake, a C++20 compiler with the sanitizer runtimes (g++ brings
# libasan and libubsan; for clang, Debian's libclang-rt-14-dev), GoogleTest, CLI11 and
# nlohmann-json (scripts/build-deps.sh --tests installs the last three).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KRM_SANITIZE_BUILD_DIR:-$root/build-asan}
jobs=$(nproc 2>/dev/null || echo 2)

compiler=${CXX:-g++}
if ! command -v "$compiler" >/dev/null; then
  echo "sanitize.sh: $compiler not found (install g++, or set CXX)" >&2
  exit 1
fi

# Any report stops the program that made it, so that the test around it fails.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Debug \
  -DKRM_SANITIZE=ON -DKRM_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600

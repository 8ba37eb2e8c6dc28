#!/usr/bin/env bash
# Installs, through apt-get and only when missing, what the benchmark command uses. Safe to run
# again; run as root (or via sudo).
#
#   the build's own     cmake, g++, libcli11-dev, nlohmann-json3-dev (scripts/build-deps.sh)
#   libbenchmark-dev    Google Benchmark, for the in-process benchmarks (bench/krm_bench.cc)
#   strace              counts the system calls of a visit by kind, and its write calls
#   time                /usr/bin/time, the peak resident memory of one process
#   valgrind            callgrind, for scripts/bench.sh --profile only
#
# Pass --profile to install valgrind as well.
set -euo pipefail
"$(dirname "$0")/build-deps.sh"

# command-or-file  package
wanted=(
  "/usr/include/benchmark/benchmark.h libbenchmark-dev"
  "strace strace"
  "/usr/bin/time time"
)
if [ "${1:-}" = "--profile" ]; then
  wanted+=("valgrind valgrind")
fi

. "$(dirname "$0")/missing-packages.sh"
missing_packages

if [ ${#need[@]} -eq 0 ]; then
  echo "bench-setup: everything is in place"
  exit 0
fi

echo "bench-setup: installing ${need[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}"

#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each of them for FUZZ_SECONDS
# (default 30), starting from the committed seeds in fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh                          # every target, 30 s each
#   FUZZ_SECONDS=3600 scripts/fuzz.sh visit  # one target for an hour
#   FUZZ_JOBS=8 FUZZ_SECONDS=600 scripts/fuzz.sh
#
# The seeds are copied to a work corpus in the build directory (build-fuzz, or
# $KRM_FUZZ_BUILD_DIR), which grows from run to run; fuzz/corpus is never written. A crash,
# hang or broken promise leaves its input as build-fuzz/artifacts/<target>-crash-*, which the
# target replays when given the file: build-fuzz/fuzz/fuzz_<target> <file>.
#
# Installs nothing: it needs cmake, clang++ and the clang runtimes with libFuzzer (Debian's
# clang-14 and libclang-rt-14-dev).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KRM_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
fuzzJobs=${FUZZ_JOBS:-1}
# Checked by their digits before any arithmetic or test, which wrap round beyond 64 bits.
if [[ ! $seconds =~ ^[0-9]{1,9}$ ]] || [[ ! $fuzzJobs =~ ^[0-9]{1,4}$ ]]; then
  echo "fuzz.sh: FUZZ_SECONDS (up to 9 digits) and FUZZ_JOBS (up to 4) must be whole numbers" >&2
  exit 2
fi
jobs=$(nproc 2>/dev/null || echo 2)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings daily_turn text_display visit drop_file check login robot_turn league
  round_files)

compiler=${KRM_FUZZ_CXX:-clang++}
if ! command -v "$compiler" >/dev/null; then
  echo "fuzz.sh: $compiler not found; install Debian's clang-14 (and libclang-rt-14-dev)" >&2
  exit 1
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' \
  >"$probe/probe.cc"
if ! "$compiler" -fsanitize=fuzzer,address,undefined "$probe/probe.cc" -o "$probe/probe" \
  2>"$probe/err"; then
  echo "fuzz.sh: $compiler cannot link libFuzzer; install Debian's libclang-rt-14-dev" >&2
  cat "$probe/err" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKRM_FUZZ=ON -DKRM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$build/artifacts"
passed=0
failed=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  cp -n "$root/fuzz/corpus/$t"/* "$work"/ 2>/dev/null || true
  echo "== fuzz_$t for ${seconds}s"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$build/artifacts/$t-")
  if [ "$fuzzJobs" -gt 1 ]; then args+=(-jobs="$fuzzJobs" -workers="$fuzzJobs"); fi
  if "$build/fuzz/fuzz_$t" "${args[@]}" "$work" >"$build/fuzz_$t.log" 2>&1; then
    passed=$((passed + 1))
    grep -E '^(Done|stat::number_of_executed_units)' "$build/fuzz_$t.log" || true
  else
    failed=$((failed + 1))
    echo "fuzz_$t FAILED; its log follows" >&2
    tail -n 60 "$build/fuzz_$t.log" >&2
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Order round trips of ten callers at once against one caller's, run by scripts/bench.sh.
#
#   scripts/bench-round-trips.sh BUILD_DIR WORK_DIR
#
# krm-round-trips (bench/round_trips.cc) starts the visits of the benchmark game as child
# processes on pipes; each gives KRM_BENCH_ORDERS (default 100) course orders (C) with a tank
# status (T) after each, keys typed as soon as each prompt shows. First one caller alone, then
# ten at once, the first of whom begins with a course order at whose course prompt it waits
# three seconds. Prints p50, p99 and the longest round trip of both orders and checks the
# target: ten callers' p99 at most five times one caller's, for C and for T. Exits 1 when it
# is missed or a visit did not run as scripted.
set -euo pipefail
build=$1
work=$2
orders=${KRM_BENCH_ORDERS:-100}
if [[ ! $orders =~ ^0*([1-9][0-9]{0,4})$ ]]; then
  echo "bench-round-trips.sh: KRM_BENCH_ORDERS must be a whole number from 1 to 99999" >&2
  exit 2
fi
orders=$((10#${BASH_REMATCH[1]}))
tool=$build/bench/krm-round-trips
krm=$build/src/krm

read_values() {
  local prefix=$1 line
  while IFS= read -r line; do
    [[ $line =~ ^([a-z0-9_]+)=(.*)$ ]] || continue
    printf -v "${prefix}${BASH_REMATCH[1]}" '%s' "${BASH_REMATCH[2]}"
  done
}

run() {  # run PREFIX OUTPUT ARGS...
  local prefix=$1 out=$2
  shift 2
  if ! "$tool" --krm "$krm" --orders "$orders" "$@" >"$out"; then
    cat "$out"
    echo "bench-round-trips.sh: a visit did not run as scripted" >&2
    exit 1
  fi
  read_values "$prefix" <"$out"
}

run one_ "$work/rt1.txt" --game "$work/rt1" --callers 1
run ten_ "$work/rt10.txt" --game "$work/rt10" --callers 10 --pause 3

echo "== order round trips, ms: one caller, then ten at once (one waits 3 s at the course prompt)"
printf '%-28s %-26s %s\n' "round trip" "one caller" "ten at once"
printf '%-28s %-26s %s\n' "course C, p50 / p99 / max" \
  "$one_course_p50_ms / $one_course_p99_ms / $one_course_max_ms" \
  "$ten_course_p50_ms / $ten_course_p99_ms / $ten_course_max_ms"
printf '%-28s %-26s %s\n' "tank status T, p50 / p99 / max" \
  "$one_status_p50_ms / $one_status_p99_ms / $one_status_max_ms" \
  "$ten_status_p50_ms / $ten_status_p99_ms / $ten_status_max_ms"

failed=0
for order in course status; do
  one_p99=one_${order}_p99_ms
  ten_p99=ten_${order}_p99_ms
  ratio=$(awk "BEGIN { printf \"%.2f\", (${!one_p99} > 0) ? ${!ten_p99} / ${!one_p99} : 0 }")
  if awk "BEGIN { exit !($ratio <= 5) }"; then
    printf '  %-4s %s\n' ok "ten callers' $order p99 at most 5 x one caller's ($ratio)"
  else
    printf '  %-4s %s\n' MISS "ten callers' $order p99 at most 5 x one caller's ($ratio)"
    failed=1
  fi
done
exit $failed

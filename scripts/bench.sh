#!/usr/bin/env bash
# Measures the door against the cost floor of its own I/O and checks its performance
# targets; exits 1 when one is missed.
#
#   scripts/bench.sh              build (Release, -DKRM_BENCH=ON) and measure
#   scripts/bench.sh --profile    the same, then one visit under callgrind, hottest functions
#
# KRM_BENCH_RUNS (default 60) sets the number of measured visits, KRM_BENCH_VISIT_RUNS (default
# 15) those of each of the three visits of 1a, KRM_BENCH_BUILD_DIR the build directory (default
# build-bench). The benchmark game lives in the build directory, on the
# project's own disk, so that its fsyncs cost what they cost there.
#
# 1. A scripted visit of the real krm (credits, a key at the pause, opening screen, the menu,
#    Q, Y, the save; the day's turn already ran) against baseline_visit, which only reads the
#    settings and the eight state files and saves the five files of a visit through the same
#    durable commit. The two run in turn, with an empty C++ program, many times; CPU time
#    (user + system) and wall time come from the kernel (wait4) for each process alone.
#    Target: krm's CPU time at most 1.5 x the baseline's (ratio of the medians).
# 1a. The three visits of a caller against the floors of their own I/O, side by side
#    (KRM_BENCH_VISIT_RUNS, default 15, each): T S P V and Q, which only look, against the
#    baseline that only reads; the same with a course order, against the baseline that also
#    saves the five world files (every second visit steers 180 degrees instead of 90, so that
#    each one changes the world; the speed asked is answered with the lowest the tank may take,
#    whatever the day's turn did to it); a visit that runs the day's turn, against the baseline that
#    saves all eight files twice. Target: each at most 1.3 x its floor (ratio of the medians).
#    The system calls of one visit of each and of its floor are counted by kind (strace -f -c).
# 1b. The same with read-only orders, against the baseline that only reads and the one that also
#    saves (target: at most 1.3 x the latter), and ten committed orders: one order's CPU time
#    (the visit with them less the visit without) against one save's (target: at most 1.3 x).
# 2. The daily turn of the benchmark game (ten tanks at speed over mines, forty strikes of all
#    three kinds), from Google Benchmark. Target: under 1 ms of CPU. The same with rounds on
#    and a round's worth of history.jsonl, to which the turn appends its lines durably: the
#    same target. The same for the ten computer commanders' turns of a day, on the benchmark
#    game, on the world of the fuzz find robot_turn/high_full_levels and with full levels below
#    the tanks' levels.
# 3. strace -e trace=write of the same visit; its calls on standard output are what krm writes
#    to the caller. Target: at most one call per door write operation (counted by the
#    same visit in-process) and never one per byte: no more calls than lines of output, key
#    prompts and the end of the visit (the door hands its output on before every key it waits
#    for and at the end).
# 4. Peak resident memory of krm during the visit at most 2 MiB above the empty program's,
#    from /usr/bin/time (the highest of ten visits against the median of ten empty runs).
# 5. The login's answer to a wrong password, whole krm-login processes on pipes, in turn for the
#    last commander of the accounts file and for a name that no commander has. With 32757
#    accounts: the process's CPU time up to the answer less one password check's (target: under
#    50 ms). With 8000 accounts: the two median answer times side by side (target: they differ
#    by less than 10 %).
# 6. Order round trips (scripts/bench-round-trips.sh): ten callers at once, one of them waiting
#    at the course prompt, against one caller alone; ten callers' p99 at most 5 x one caller's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KRM_BENCH_BUILD_DIR:-$root/build-bench}
runs=${KRM_BENCH_RUNS:-60}
# Checked by its digits before any arithmetic, which wraps round beyond 64 bits.
if [[ ! $runs =~ ^0*([1-9][0-9]{0,4})$ ]]; then
  echo "bench.sh: KRM_BENCH_RUNS must be a whole number from 1 to 99999, not '$runs'" >&2
  exit 2
fi
runs=$((10#${BASH_REMATCH[1]}))
visit_runs=${KRM_BENCH_VISIT_RUNS:-15}
if [[ ! $visit_runs =~ ^0*([1-9][0-9]{0,4})$ ]]; then
  echo "bench.sh: KRM_BENCH_VISIT_RUNS must be a whole number from 1 to 99999, not '$visit_runs'" >&2
  exit 2
fi
visit_runs=$((10#${BASH_REMATCH[1]}))
profile=0
[ "${1:-}" = "--profile" ] && profile=1

if [ $profile -eq 1 ]; then
  "$root/scripts/bench-setup.sh" --profile
else
  "$root/scripts/bench-setup.sh"
fi

# The machine may be shared: no more than eight compiles at once.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKRM_BENCH=ON -DKRM_BUILD_TESTS=OFF \
  >/dev/null
cmake --build "$build" -j"$jobs" --target krm krm-login krm_bench krm-bench-tool baseline_visit \
  empty_main krm-round-trips >/dev/null

krm=$build/src/krm
login=$build/src/krm-login
tool=$build/bench/krm-bench-tool
baseline=$build/bench/baseline_visit
empty=$build/bench/empty_main
work=$(mktemp -d "$build/bench-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
game=$work/game

# NAME=value lines of a tool run, read into shell variables with a prefix.
read_values() {
  local prefix=$1 line
  while IFS= read -r line; do
    [[ $line =~ ^([a-z0-9_]+)=(.*)$ ]] || continue
    printf -v "${prefix}${BASH_REMATCH[1]}" '%s' "${BASH_REMATCH[2]}"
  done
}

"$tool" make-game "$game"

echo "== whole processes: $runs scripted visits of krm, baseline and empty program in turn"
# measure [ARGS...] OUTPUT: the tool's measure; on a failed run its figures are shown, not used.
measure() {
  local out=${*: -1}
  if ! "$tool" measure --game "$game" --krm "$krm" --baseline "$baseline" --empty "$empty" \
    "${@:1:$#-1}" >"$out"; then
    cat "$out"
    echo "bench.sh: a measured program did not end with exit code 0" >&2
    exit 1
  fi
}

measure --runs "$runs" "$work/measure.txt"
read_values m_ <"$work/measure.txt"

echo "== the three visits against their floors: $visit_runs runs each, side by side"
looking="T S P V"
measure --runs "$visit_runs" --orders "$looking" --baseline-arg --no-save "$work/v_look.txt"
read_values vl_ <"$work/v_look.txt"
measure --runs "$visit_runs" --orders "$looking C90~" --alternate "$looking C180~" \
  "$work/v_order.txt"
read_values vo_ <"$work/v_order.txt"
measure --runs "$visit_runs" --turn --baseline-arg --turn "$work/v_turn.txt"
read_values vt_ <"$work/v_turn.txt"

# count_calls OUT [VISIT OPTIONS...] -- PROGRAM [ARGS...]: strace -f -c of one scripted visit.
count_calls() {
  local out=$1 options=()
  shift
  while [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  shift
  "$tool" visit --game "$game" "${options[@]}" -- strace -f -c -o "$out" "$@" >/dev/null
}
# The game's course is 90 or 180 after the measured visits: 270 changes it.
count_calls "$work/look_krm.strace" --orders "$looking" -- "$krm"
count_calls "$work/look_floor.strace" -- "$baseline" --no-save
count_calls "$work/order_krm.strace" --orders "$looking C270~" -- "$krm"
count_calls "$work/order_floor.strace" -- "$baseline"
count_calls "$work/turn_krm.strace" --turn -- "$krm"
count_calls "$work/turn_floor.strace" --turn -- "$baseline" --turn

# call_table KRM FLOOR: the calls of each kind, the door's beside the floor's, most first.
call_table() {
  awk '
    FNR == 1 { file++ }
    $NF != "syscall" && $NF != "total" && $4 ~ /^[0-9]+$/ {
      kinds[$NF] = 1
      calls[file, $NF] = $4
      total[file] += $4
    }
    END {
      for (k in kinds) printf "    %-16s %6d %6d\n", k, calls[1, k], calls[2, k]
      printf "    %-16s %6d %6d\n", "(all)", total[1], total[2]
    }' "$1" "$2" | sort -k2,2nr -k1,1
}

echo "== side by side: read-only orders, committed orders and their floors"
# A visit of read-only orders (the scans, the statuses, the scores, the map) writes nothing:
# it is held against the baseline that only reads (--no-save) and, as asked of it, against the
# baseline that also saves the five world files durably. Ten expert-mode toggles are ten
# committed orders; one order's cost (the visit with them less the same visit without) is held
# against one save's (the baseline with its save less the baseline without).
read_only_orders="T S P V * I R L T S"
ten_orders="X X X X X X X X X X"
measure --runs "$runs" --orders "$read_only_orders" --baseline-arg --no-save "$work/ro.txt"
read_values ro_ <"$work/ro.txt"
measure --runs "$runs" --orders "$read_only_orders" "$work/ro_save.txt"
read_values rs_ <"$work/ro_save.txt"
measure --runs "$runs" --orders "$ten_orders" "$work/orders.txt"
read_values o_ <"$work/orders.txt"
measure --runs "$runs" --baseline-arg --no-save "$work/none.txt"
read_values n_ <"$work/none.txt"
order_ms=$(awk "BEGIN { printf \"%.4f\", ($o_krm_cpu_ms_median - $n_krm_cpu_ms_median) / 10 }")
save_ms=$(awk "BEGIN { printf \"%.4f\", $o_baseline_cpu_ms_median - $n_baseline_cpu_ms_median }")
order_ratio=$(awk "BEGIN { printf \"%.2f\", ($save_ms > 0) ? $order_ms / $save_ms : 0 }")

echo "== write calls"
"$tool" door-writes "$game" >"$work/door.txt"
read_values d_ <"$work/door.txt"
"$tool" visit --game "$game" -- strace -f -e trace=write -o "$work/krm.writes" "$krm" \
  >"$work/visit.txt"
read_values v_ <"$work/visit.txt"
# Every write call of the visit, and those on its standard output: what the caller gets.
krm_writes=$(grep -cE '^([0-9]+ +)?write\(' "$work/krm.writes" || true)
caller_writes=$(grep -cE '^([0-9]+ +)?write\(1,' "$work/krm.writes" || true)

echo "== peak resident memory: /usr/bin/time -f %M as the direct parent, 10 runs each in turn"
# The runner is not the measured program's parent here, so none of its own pages can count.
rss_krm=()
rss_empty=()
for i in $(seq 10); do
  "$tool" visit --game "$game" -- /usr/bin/time -f %M -o "$work/rss" "$krm" >/dev/null
  rss_krm+=("$(tail -n 1 "$work/rss")")
  /usr/bin/time -f %M -o "$work/rss" "$empty"
  rss_empty+=("$(tail -n 1 "$work/rss")")
done
stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%d %d %d\n", v[1], m, v[NR] }'; }
read -r krm_rss_min krm_rss_median krm_rss_max < <(stats "${rss_krm[@]}")
read -r empty_rss_min empty_rss_median empty_rss_max < <(stats "${rss_empty[@]}")
rss_above=$((krm_rss_max - empty_rss_median))

echo "== in-process benchmarks (Google Benchmark)"
"$build/bench/krm_bench" --benchmark_out="$work/bench.json" --benchmark_out_format=json \
  2>/dev/null | grep -E '^(BM_|Benchmark|-)'
# The CPU milliseconds of one benchmark of the JSON report.
cpu_ms() {
  awk -F': ' -v name="\"$1\"," '
    $1 ~ /"name"/ && $2 == name { inside = 1 }
    inside && /"cpu_time"/ { sub(/,$/, "", $2); cpu = $2 }
    inside && /"time_unit"/ {
      gsub(/[",]/, "", $2)
      f = ($2 == "ns") ? 1e-6 : ($2 == "us") ? 1e-3 : ($2 == "ms") ? 1 : 1000
      printf "%.4f\n", cpu * f; exit
    }' "$work/bench.json"
}
turn_ms=$(cpu_ms BM_DailyTurn)
round_turn_ms=$(cpu_ms BM_DailyTurnOfRound)
robots_ms=$(cpu_ms BM_TenRobotTurns)
robots_find_ms=$(cpu_ms BM_TenRobotTurnsHighFullLevels/0)
robots_worst_ms=$(cpu_ms BM_TenRobotTurnsHighFullLevels/1)

echo "== the login's answer to a wrong password, existing and unknown names in turn"
login_runs=$((runs < 20 ? runs : 20))
for accounts in 32757 8000; do
  if ! "$tool" login --login "$login" --dir "$work/login-$accounts" --accounts "$accounts" \
    --runs "$login_runs" >"$work/login-$accounts.txt"; then
    cat "$work/login-$accounts.txt"
    echo "bench.sh: krm-login did not answer every wrong password" >&2
    exit 1
  fi
done
read_values la_ <"$work/login-32757.txt"
read_values lb_ <"$work/login-8000.txt"

echo "== the same visit running the day's turn each time (for information)"
measure --runs $(((runs + 1) / 2)) --turn "$work/turn.txt"
read_values t_ <"$work/turn.txt"

failed=0
check() {  # check TEXT CONDITION
  if awk "BEGIN { exit !($2) }"; then
    printf '  %-4s %s\n' ok "$1"
  else
    printf '  %-4s %s\n' MISS "$1"
    failed=1
  fi
}

echo
echo "== figures"
printf 'scripted visit, CPU ms (median)   krm %.3f   baseline %.3f   ratio %.2f (mean ratio %.2f)\n' \
  "$m_krm_cpu_ms_median" "$m_baseline_cpu_ms_median" "$m_cpu_ratio_median" "$m_cpu_ratio_mean"
printf 'scripted visit, wall ms (median)  krm %.3f   baseline %.3f   ratio %.2f (mean ratio %.2f)\n' \
  "$m_krm_wall_ms_median" "$m_baseline_wall_ms_median" "$m_wall_ratio_median" "$m_wall_ratio_mean"
printf 'visit with the turn, CPU ms       krm %.3f   baseline %.3f   ratio %.2f; wall ratio %.2f\n' \
  "$t_krm_cpu_ms_median" "$t_baseline_cpu_ms_median" "$t_cpu_ratio_median" "$t_wall_ratio_median"
visit_line() {  # visit_line TITLE PREFIX
  local krm_ms floor_ms ratio
  eval "krm_ms=\${${2}krm_cpu_ms_median} floor_ms=\${${2}baseline_cpu_ms_median}"
  eval "ratio=\${${2}cpu_ratio_median}"
  printf '%-34s krm %.3f   floor %.3f   ratio %.2f\n' "$1" "$krm_ms" "$floor_ms" "$ratio"
}
echo "the three visits, CPU ms (median of $visit_runs), system calls by kind (krm, floor):"
visit_line "  T S P V Q, looking only" vl_
call_table "$work/look_krm.strace" "$work/look_floor.strace"
visit_line "  the same and a course order" vo_
call_table "$work/order_krm.strace" "$work/order_floor.strace"
visit_line "  a visit that runs the day's turn" vt_
call_table "$work/turn_krm.strace" "$work/turn_floor.strace"
printf 'read-only visit, CPU ms (median)  krm %.3f   reading floor %.3f   ratio %.2f; floor with a save %.3f, ratio %.2f\n' \
  "$ro_krm_cpu_ms_median" "$ro_baseline_cpu_ms_median" "$ro_cpu_ratio_median" \
  "$rs_baseline_cpu_ms_median" "$rs_cpu_ratio_median"
printf 'one committed order, CPU ms        krm %.3f   one save %.3f   ratio %.2f\n' \
  "$order_ms" "$save_ms" "$order_ratio"
printf 'daily turn (benchmark game)       %.4f ms CPU\n' "$turn_ms"
printf 'the same with a round'"'"'s history    %.4f ms CPU (on 364 turns of history, its lines appended)\n' \
  "$round_turn_ms"
printf 'ten computer commanders'"'"' turns    %.4f ms CPU a day\n' "$robots_ms"
printf '  on the fuzz find of high full levels %.4f ms; with levels above full ones %.4f ms\n' \
  "$robots_find_ms" "$robots_worst_ms"
printf 'write calls of the visit          %d: %d to the caller for %d door writes, %d bytes, %d lines, %d keys\n' \
  "$krm_writes" "$caller_writes" "$d_door_writes" "$v_output_bytes" \
  "$v_output_lines" "$v_keys_typed"
printf 'peak resident memory, KiB         krm %d..%d (median %d)   empty program %d..%d (median %d)\n' \
  "$krm_rss_min" "$krm_rss_max" "$krm_rss_median" "$empty_rss_min" "$empty_rss_max" \
  "$empty_rss_median"
printf '                                  krm at its highest is %d KiB above the empty median\n' \
  "$rss_above"
printf 'login, 32757 accounts, CPU ms      whole answer %.3f   password check %.3f   beyond it %.3f\n' \
  "$la_existing_cpu_ms_median" "$la_hash_cpu_ms_median" "$la_beyond_hash_cpu_ms"
printf 'login, 8000 accounts, answer ms    existing name %.3f   unknown name %.3f   (%.2f %% apart)\n' \
  "$lb_existing_answer_ms_median" "$lb_unknown_answer_ms_median" "$lb_answer_difference_pct"

echo
echo "== targets"
check "krm CPU time at most 1.5 x the baseline's (${m_cpu_ratio_median})" \
  "$m_cpu_ratio_median <= 1.5"
check "looking visit at most 1.3 x its floor, the reads (${vl_cpu_ratio_median})" \
  "$vl_cpu_ratio_median <= 1.3"
check "visit with a course order at most 1.3 x its floor, the reads and a save (${vo_cpu_ratio_median})" \
  "$vo_cpu_ratio_median <= 1.3"
check "visit with the day's turn at most 1.3 x its floor, two saves of eight (${vt_cpu_ratio_median})" \
  "$vt_cpu_ratio_median <= 1.3"
check "read-only visit at most 1.3 x the floor of its I/O with a save (${rs_cpu_ratio_median})" \
  "$rs_cpu_ratio_median <= 1.3"
check "one committed order at most 1.3 x one save (${order_ratio})" "$order_ratio <= 1.3"
check "daily turn under 1 ms of CPU (${turn_ms} ms)" "$turn_ms < 1"
check "daily turn with the round's history append under 1 ms of CPU (${round_turn_ms} ms)" \
  "$round_turn_ms < 1"
check "ten computer commanders' turns under 1 ms of CPU a day (${robots_ms} ms)" "$robots_ms < 1"
check "the same on the fuzz find of high full levels (${robots_find_ms} ms)" "$robots_find_ms < 1"
check "the same with levels above their full levels (${robots_worst_ms} ms)" "$robots_worst_ms < 1"
check "at most one write call per door write (${caller_writes} <= ${d_door_writes})" \
  "$caller_writes <= $d_door_writes"
# The door hands its output on at line ends, before a key is read and at the end.
most=$((v_output_lines + v_keys_typed + 1))
check "never one write call per byte: one per line, key prompt or end (${caller_writes} <= ${most})" \
  "$caller_writes <= $most"
check "peak memory at most 2 MiB above the empty program (${rss_above} KiB)" \
  "$rss_above <= 2048"
check "login with 32757 accounts under 50 ms of CPU beyond the password check (${la_beyond_hash_cpu_ms} ms)" \
  "$la_beyond_hash_cpu_ms < 50"
check "existing and unknown names answered less than 10 % apart at 8000 accounts (${lb_answer_difference_pct} %)" \
  "$lb_answer_difference_pct < 10"
if [ "${m_krm_failures}${m_baseline_failures}${m_empty_failures}" != "000" ] ||
  [ "$m_krm_keys_typed_median" != "3" ]; then
  echo "  MISS the scripted visits did not all run as scripted"
  failed=1
fi

echo
"$root/scripts/bench-round-trips.sh" "$build" "$work" || failed=1

if [ $profile -eq 1 ]; then
  echo
  echo "== one scripted visit under callgrind (instructions, hottest functions)"
  "$tool" visit --game "$game" -- valgrind --tool=callgrind \
    --callgrind-out-file="$work/callgrind.out" "$krm" >/dev/null 2>&1
  callgrind_annotate "$work/callgrind.out" 2>/dev/null | sed -n '1,40p'
fi

exit $failed

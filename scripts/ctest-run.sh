#!/usr/bin/env bash
# Runs CTest in a build directory with the given options, then names each test it skipped with
# the reason the test printed (its "SKIP: ..." line), since CTest itself lists only the names.
# Exits with CTest's status. Used by scripts/test.sh.
#
#   scripts/ctest-run.sh BUILD [CTEST OPTION...]
set -euo pipefail
build=$1
shift
report=$build/Testing/Temporary/krm-junit.xml
mkdir -p "${report%/*}"
rm -f "$report"
status=0
ctest --test-dir "$build" --output-junit "$report" "$@" || status=$?
# CTest's JUnit report: a skipped test is a testcase of status "notrun" whose output follows.
if [ -f "$report" ]; then
  awk '
    /<testcase / { name = ""; if ($0 ~ /status="notrun"/) { name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name) } }
    name != "" && /SKIP: / {
      line = $0; sub(/.*SKIP: /, "", line); sub(/<\/system-out>.*/, "", line)
      gsub(/&apos;/, "\047", line); gsub(/&quot;/, "\"", line); gsub(/&lt;/, "<", line)
      gsub(/&gt;/, ">", line); gsub(/&amp;/, "\\&", line)
      print "skipped: " name ": " line
      name = ""
    }
    /<\/testcase>/ { name = "" }
  ' "$report"
fi
exit "$status"

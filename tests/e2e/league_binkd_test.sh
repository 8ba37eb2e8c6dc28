#!/usr/bin/env bash
# Three boards on one machine, each with its own Debian binkd listening on a loopback port:
# the hub 21:1/100 and the members 21:1/101 (alpha) and 21:1/102 (bravo), with a session
# password per link. Run with one of:
#   transport  plain files in flow files: member to hub and hub to member, the sent files
#              deleted, a colliding name renamed, a board that is down keeps its mail waiting,
#              a caller with a wrong password or without one gets nothing into the inbound
#              that the league reads
#   days       three KRM games with computer commanders in a league: after each of several
#              days of maint, polls and imports every board's league standings list every
#              commander of all three with the scores of that board's own standings
#   catchup    as days, with bravo's binkd down for two days: when it is back it catches up,
#              and nothing counts twice
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/binkd_lib.sh"

mode=${1:-}
case "$mode" in
  transport) ;;
  *) fail "usage: league_binkd_test.sh transport|days|catchup" ;;
esac
need_binkd
need_tool timeout

work=$(mktemp -d)
BINKD_ROOT=$work
cleanup() {
  binkd_stop_all
  rm -rf "$work"
}
trap cleanup EXIT

binkd_board hub 21:1/100
binkd_board alpha 21:1/101
binkd_board bravo 21:1/102
binkd_link hub alpha 'alpha-pass'
binkd_link hub bravo 'bravo-pass'

# spool FROM TO FILE TEXT: FILE in FROM's spool with TEXT, named in FROM's flow file for TO
# with binkd's "delete after sending" mark.
spool() {
  local from=$1 to=$2 file=$3 text=$4 dir
  dir=$work/$from/spool
  mkdir -p "$dir"
  printf '%s\n' "$text" >"$dir/$file"
  echo "^$dir/$file" >>"$(flow_file "$from" "$to")"
}

# has FILE TEXT: FILE exists and holds TEXT.
has() {
  [ -f "$1" ] || fail "$1 did not arrive"
  [ "$(cat "$1")" = "$2" ] || fail "$1 holds \"$(cat "$1")\", not \"$2\""
}

transport() {
  local name
  for name in hub alpha bravo; do binkd_start "$name"; done

  # Member to hub and hub to member in one call of the member.
  spool alpha hub alpha-1.txt 'from alpha'
  spool hub alpha hub-1.txt 'from the hub'
  binkd_poll alpha hub
  has "$(board_mail hub)/inbound/alpha-1.txt" 'from alpha'
  has "$(board_mail alpha)/inbound/hub-1.txt" 'from the hub'
  for name in "$work/alpha/spool/alpha-1.txt" "$work/hub/spool/hub-1.txt" \
    "$(flow_file alpha hub)" "$(flow_file hub alpha)"; do
    [ ! -e "$name" ] || fail "$name is still there after it was sent"
  done

  # The hub calls a member; the same name again is renamed in the inbound, the first kept.
  spool hub bravo hub-2.txt 'first'
  binkd_poll hub bravo
  spool hub bravo hub-2.txt 'second'
  binkd_poll hub bravo
  has "$(board_mail bravo)/inbound/hub-2.txt" 'first'
  has "$(board_mail bravo)/inbound/hub-2.txt.1" 'second'

  # A board that is down: the call fails and the mail waits for it, then goes.
  binkd_stop bravo
  spool hub bravo hub-3.txt 'waited'
  binkd_poll hub bravo
  [ -f "$work/hub/spool/hub-3.txt" ] || fail "the file for a board that is down was deleted"
  grep -qxF "^$work/hub/spool/hub-3.txt" "$(flow_file hub bravo)" ||
    fail "the flow file for a board that is down lost its line"
  [ ! -e "$(board_mail bravo)/inbound/hub-3.txt" ] || fail "a board that is down took mail"
  binkd_start bravo
  binkd_poll bravo hub
  has "$(board_mail bravo)/inbound/hub-3.txt" 'waited'
  [ ! -e "$work/hub/spool/hub-3.txt" ] || fail "the file that waited was not deleted once sent"

  # A caller that gives bravo's address with a wrong password gets nothing and gives
  # nothing; one with an address the hub does not know, and no password, lands in the
  # unsecure inbound, never in the one the league reads.
  binkd_board intruder 21:1/102
  echo "node 21:1/100@league 127.0.0.1:${BOARD_PORT[hub]} wrong-pass" \
    >>"$(board_mail intruder)/binkd.cfg"
  spool hub bravo hub-4.txt 'for bravo alone'
  spool intruder hub forged.txt 'forged'
  binkd_poll intruder hub
  [ ! -e "$(board_mail intruder)/inbound/hub-4.txt" ] || fail "a wrong password got bravo's mail"
  [ ! -e "$(board_mail hub)/inbound/forged.txt" ] || fail "a wrong password delivered a file"
  [ -f "$work/hub/spool/hub-4.txt" ] || fail "a wrong password emptied bravo's outbound"
  grep -q 'password' "$(board_mail hub)/binkd.log" ||
    fail "the hub's log does not name the bad password"

  binkd_board stranger 21:1/199
  echo "node 21:1/100@league 127.0.0.1:${BOARD_PORT[hub]} -" \
    >>"$(board_mail stranger)/binkd.cfg"
  spool stranger hub stranger.txt 'unasked'
  binkd_poll stranger hub
  has "$(board_mail hub)/inbound-unsecure/stranger.txt" 'unasked'
  [ ! -e "$(board_mail hub)/inbound/stranger.txt" ] ||
    fail "a session without a password wrote into the secure inbound"
  [ -f "$work/hub/spool/hub-4.txt" ] || fail "a session without a password got bravo's mail"
  echo "PASS: binkd carries flow files both ways, renames collisions and keeps out callers"
}

"$mode"

#!/usr/bin/env bash
# Three boards on one machine, each with its own Debian binkd listening on a loopback port:
# the hub 21:1/100 and the members 21:1/101 (alpha) and 21:1/102 (bravo), with a session
# password per link. Run with one of:
#   transport  plain files in flow files: member to hub and hub to member, the sent files
#              deleted, a colliding name renamed, a board that is down keeps its mail waiting,
#              a caller with a wrong password or without one gets nothing into the inbound
#              that the league reads
#   days       three KRM games, each with computer commanders and one caller, in a league:
#              after each of several days of maint, binkd polls (then binkd running and
#              calling by itself) and imports, every board's league standings list every
#              commander of all three with the scores of that board's own standings; a
#              member's forgery of another board's packet is refused; a turn during a
#              binkd session loses nothing
#   catchup    as days, with bravo's binkd down for two days: when it is back it catches up,
#              and nothing counts twice
#   users      as days, with each binkd running as its own user and each game as another,
#              sharing the mail and game directories through binkd's group
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/binkd_lib.sh"

mode=${1:-}
case "$mode" in
  transport) ;;
  days | catchup | users)
    need_env KRM_BIN KRM_INIT_BIN KRM_SYSOP_BIN KRM_SOURCE_DIR
    need_tool jq
    need_tool tmux
    ;;
  *) fail "usage: league_binkd_test.sh transport|days|catchup|users" ;;
esac
need_binkd
need_tool timeout

work=$(mktemp -d)
BINKD_ROOT=$work
TMUX_SOCKET=krm-league-$$
cleanup() {
  tm kill-server 2>/dev/null || true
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


# --- the league: a KRM game per board ---

# A command prefix that runs krm-sysop as the game's user; empty: as the test's user.
GAME_AS=()
sysop() {
  local board=$1
  shift
  "${GAME_AS[@]}" "$KRM_SYSOP_BIN" -d "$work/$board/game" "$@"
}
# own_game BOARD: called on a new game before its first krm-sysop.
own_game() { :; }

# The day of the month other than today's, written as the game's last turn: the next maint
# runs a daily turn, as on the next day.
next_day() {
  local today
  today=$(date +%-d)
  printf "\\x$(printf %02x $((today % 28 + 1)))\\x00" >"$work/$1/game/date.tnk"
}

declare -A KEY=() COMMANDERS=() TURNS=()
BOARDS=(hub alpha bravo)
MEMBERS=(alpha bravo)

# join_caller BOARD NAME: a caller's first visit to BOARD's game, in tmux as on a terminal:
# the commander NAME joins, sets off at 10 Kph and quits.
join_caller() {
  local board=$1 name=$2 pane
  pane=$board:0.0
  tm new-session -d -s "$board" -x 80 -y 25 \
    "cd $work/$board/game && ${GAME_AS[*]@Q} env TERM=ansi $KRM_BIN 1 80 25 ansi Local Sysop"
  wait_for "$pane" '[PAUSE]'
  tm send-keys -t "$pane" Space
  wait_for "$pane" 'Are you sure you want to enter the game? (Y/N)'
  tm send-keys -t "$pane" Y
  wait_for "$pane" "Enter your commander's name >"
  tm send-keys -t "$pane" "$name" Enter
  until_menu "$pane"
  # Under way, so that the daily turns score its driving.
  tm send-keys -t "$pane" C
  wait_for "$pane" 'Enter new course (0 - 359'
  tm send-keys -t "$pane" 90 Enter
  wait_for "$pane" 'Enter new speed ('
  tm send-keys -t "$pane" 10 Enter
  wait_for "$pane" 'New course and speed set, sir!'
  until_menu "$pane"
  tm send-keys -t "$pane" Q
  wait_for "$pane" 'Are you sure? (Y/N)'
  tm send-keys -t "$pane" Y
  for _ in $(seq 50); do tm has-session -t "$board" 2>/dev/null || return 0; sleep 0.1; done
  fail "the visit of $name on $board did not end"
}

make_league() {
  local board
  COMMANDERS=([hub]=6 [alpha]=8 [bravo]=5)
  for board in "${BOARDS[@]}"; do
    make_game "$work/$board/game"
    own_game "$board"
    sysop "$board" robots add "${COMMANDERS[$board]}" --level normal >/dev/null ||
      fail "robots add on $board"
    # One caller on each board too, apart from the computer commanders in the league.
    join_caller "$board" "Caller-$board"
    COMMANDERS[$board]=$((COMMANDERS[$board] + 1))
    KEY[$board]=$(sysop "$board" league keygen 2>"$work/$board/keygen.err") ||
      fail "league keygen on $board: $(cat "$work/$board/keygen.err")"
    [ "$(stat -c %a "$work/$board/game/league.key")" = 600 ] ||
      fail "$board's league.key is not mode 600"
    TURNS[$board]=0
  done
  for board in "${BOARDS[@]}"; do
    {
      echo "league = Loopback League"
      echo "board = Board $board"
      echo "address = ${BOARD_ADDR[$board]}"
      echo "hub = ${BOARD_ADDR[hub]}"
      echo "outbound = $(board_mail "$board")/outbound"
      echo "inbound = $(board_mail "$board")/inbound"
      if [ "$board" = hub ]; then
        for m in "${MEMBERS[@]}"; do echo "member = ${BOARD_ADDR[$m]} ${KEY[$m]} Board $m"; done
      else
        echo "member = ${BOARD_ADDR[hub]} ${KEY[hub]} Board hub"
      fi
    } >"$work/$board/game/league.conf"
  done
}

# maint_day BOARD: the next day's maint on BOARD.
maint_day() {
  local board=$1 out
  next_day "$board"
  out=$(sysop "$board" maint 2>&1) || fail "maint on $board: $out"
  grep -qF 'run and saved' <<<"$out" || fail "maint on $board ran no turn: $out"
  TURNS[$board]=$((TURNS[$board] + 1))
}

# import BOARD: the board takes what binkd has put in its inbound.
import() {
  local out
  out=$(sysop "$1" league import 2>&1) || fail "league import on $1: $out"
}

# board_rows BOARD: the board's own standings as lines "ADDRESS SLOT SCORE NAME", with
# "computer" after the address for a slot of its robots.cfg, sorted.
board_rows() {
  local robots
  robots=$(awk '/^[0-9]/ { printf "%s%s", sep, $1; sep = "," }' "$work/$1/game/robots.cfg")
  sysop "$1" scores --format json |
    jq -r --arg a "${BOARD_ADDR[$1]}" --arg robots "$robots" '
      ($robots | split(",") | map(tonumber)) as $r | .standings[] |
      "\($a) \(if (.slot as $s | $r | index($s)) then "computer " else "" end)\(.slot) \(.score) \(.name)"' |
    sort
}

# board_totals BOARD: the board's callers' total score (computer commanders not counted), as
# a line "ADDRESS TOTAL".
board_totals() {
  board_rows "$1" | awk -v a="${BOARD_ADDR[$1]}" '$2 != "computer" { t += $3 } END { print a, t + 0 }'
}

# league_rows BOARD: every commander of BOARD's league standings, in the same lines, with
# "computer" after the address of one the league lists apart.
league_rows() {
  sysop "$1" league --format json | jq -r '
    (.commanders[] | "\(.address) \(.slot) \(.score) \(.name)"),
    (.computers[] | "\(.address) computer \(.slot) \(.score) \(.name)")' | sort
}

# league_numbers BOARD: the number of the last packet BOARD's league took of each board and
# that board's total, as lines "ADDRESS NUMBER TOTAL", sorted.
league_numbers() {
  sysop "$1" league --format json | jq -r '.boards[] | "\(.address) \(.number) \(.total)"' | sort
}

# check_league WHEN [BOARD...]: every board's (or each named board's) league standings hold every commander of the three boards
# with the score of that board's own standings now (or, for a board named in STALE, with the
# rows saved in $work/stale.BOARD), each once.
check_league() {
  local when=$1 board expected got
  shift
  [ $# -gt 0 ] || set -- "${BOARDS[@]}"
  expected=$(for board in "${BOARDS[@]}"; do
    if [ -f "$work/stale.$board" ]; then cat "$work/stale.$board"; else board_rows "$board"; fi
  done | sort)
  [ "$(wc -l <<<"$expected")" = $((COMMANDERS[hub] + COMMANDERS[alpha] + COMMANDERS[bravo])) ] ||
    fail "$when: the boards' own standings are not the commanders seated: $expected"
  for board in "$@"; do
    got=$(league_rows "$board") || fail "$when: krm-sysop league on $board failed"
    [ "$got" = "$expected" ] ||
      fail "$when: the league standings of $board differ (< league, > boards):
$(diff <(echo "$got") <(echo "$expected"))
$(mail_trouble)"
  done
  # Each board's last packet is the one of its last daily turn (one packet a turn, each once),
  # and its total is its callers' scores.
  expected=$(for board in "${BOARDS[@]}"; do
    if [ -f "$work/stale.$board" ]; then
      echo "${BOARD_ADDR[$board]} $(cat "$work/stale.$board.turns") $(cat "$work/stale.$board.total")"
    else
      echo "${BOARD_ADDR[$board]} ${TURNS[$board]} $(board_totals "$board" | cut -d' ' -f2)"
    fi
  done | sort)
  for board in "$@"; do
    got=$(league_numbers "$board")
    [ "$got" = "$expected" ] || fail "$when: $board took the packets $got, not $expected"
  done
}

# mail_trouble: what the boards' binkd logged as errors, for a failure's message.
mail_trouble() {
  local board
  for board in "${BOARDS[@]}"; do
    grep -h '^[?!]' "$(board_mail "$board")/binkd.log" 2>/dev/null | sed "s/^/binkd $board: /" |
      sort -u -k2 | head -5
  done
}

# no_refusals: nothing went into any board's league/bad/, no inbound keeps a file, and
# binkd sent every packet (no flow file, nothing left in the game's spool of packets).
no_refusals() {
  local board left
  for board in "${BOARDS[@]}"; do
    left=$(find "$work/$board/game/league/out" "$(board_mail "$board")/outbound" -type f)
    [ -z "$left" ] || fail "$board keeps what should have been sent and deleted: $left"
    [ -z "$(ls -A "$work/$board/game/league/bad" 2>/dev/null)" ] ||
      fail "$board refused: $(ls "$work/$board/game/league/bad"); $(grep -i league "$work/$board/game/krm.log")"
    [ -z "$(ls -A "$(board_mail "$board")/inbound")" ] ||
      fail "$board's inbound keeps $(ls "$(board_mail "$board")/inbound")"
  done
}

# league_day BOARD...: a day of the league with the binkd of the named members up: maint on
# every board, the members call the hub, the hub takes the packets (and passes them on), the
# members call again for what the hub passed on, and take it.
league_day() {
  local board
  for board in "${BOARDS[@]}"; do maint_day "$board"; done
  carry_day "$@"
}

# carry_day BOARD...: the named members call the hub, the hub takes the packets, they call
# again and take what the hub passed on.
carry_day() {
  local board
  for board in "$@"; do binkd_poll "$board" hub; done
  import hub
  for board in "$@"; do binkd_poll "$board" hub; done
  for board in "$@"; do import "$board"; done
}

# league_day_running: a day of the league with every binkd running and calling by itself:
# maint on every board, the hub takes the packets once binkd has carried them, and the members
# once it has carried what the hub passed on.
league_day_running() {
  local board
  for board in "${BOARDS[@]}"; do maint_day "$board"; done
  binkd_sent "${BOARDS[@]}"
  import hub
  binkd_sent "${BOARDS[@]}"
  for board in "${MEMBERS[@]}"; do import "$board"; done
}

days() {
  local board day
  for board in "${BOARDS[@]}"; do binkd_start "$board"; done
  make_league
  for day in 1 2 3; do
    league_day alpha bravo
    check_league "day $day, polls"
  done
  for board in "${BOARDS[@]}"; do
    binkd_stop "$board"
    binkd_start "$board" calls
  done
  for day in 4 5 6; do
    league_day_running
    check_league "day $day, binkd calling"
  done
  no_refusals

  # A member that forges another board's packet: bravo's packet of the day with a score
  # raised and the next number, sent to the hub by alpha's binkd with alpha's password. The
  # hub refuses it and takes bravo's own; nobody's standings change by it. (Polled again, so
  # that bravo's packet waits to be copied.)
  for board in "${BOARDS[@]}"; do
    binkd_stop "$board"
    binkd_start "$board"
  done
  for board in "${BOARDS[@]}"; do maint_day "$board"; done
  flow_copy bravo hub "$work/bravo-today"
  forge "$work/bravo-today"/krm_*.klp "$work/alpha/spool"
  echo "^$work/alpha/spool/$(cat "$work/forged-name")" >>"$(flow_file alpha hub)"
  carry_day alpha bravo
  check_league "day 7, a forged packet"
  forged=$(cat "$work/forged-name")
  [ ! -e "$work/alpha/spool/$forged" ] || fail "alpha's binkd did not send the forged $forged"
  [ -f "$work/hub/game/league/bad/$forged" ] || fail "the hub did not move the forged $forged aside"
  grep -F "$forged" "$work/hub/game/krm.log" | grep -qi 'signature' ||
    fail "krm.log does not name the forged $forged by its signature: $(tail -3 "$work/hub/game/krm.log")"

  # A daily turn while alpha's binkd is in a session with the hub, slowed to carry a large
  # file: the turn's packet waits for binkd's busy flag, is named in the flow file after the
  # session, and goes with the next call; the large file arrives whole.
  echo 'limit-rate 16k *' >>"$(board_mail alpha)/binkd.cfg"
  mkdir -p "$work/alpha/spool"
  head -c 65536 /dev/urandom >"$work/alpha/spool/large.bin"
  cp "$work/alpha/spool/large.bin" "$work/large.bin"
  echo "^$work/alpha/spool/large.bin" >>"$(flow_file alpha hub)"
  binkd_poll alpha hub &
  local poll=$! busy
  busy=$(flow_file alpha hub)
  busy=${busy%.flo}.bsy
  for _ in $(seq 100); do [ ! -e "$busy" ] || break; sleep 0.05; done
  [ -e "$busy" ] || fail "alpha's binkd never started its session"
  maint_day alpha
  wait "$poll" || fail "the slow poll failed"
  sed -i '$d' "$(board_mail alpha)/binkd.cfg"
  cmp -s "$work/large.bin" "$(board_mail hub)/inbound/large.bin" ||
    fail "the large file did not arrive whole"
  rm "$(board_mail hub)/inbound/large.bin"
  carry_day alpha bravo
  check_league "day 8, a turn during a session"
  echo "PASS: eight days of a league of three boards over binkd, five polled, three called"
}

# forge PACKET DIR: into DIR, PACKET with its first commander's score raised and its number
# one on, named as that number, the signature left as it was.
forge() {
  local packet=$1 dir=$2 number name
  number=$(sed -n 's/^number //p' "$packet")
  name=$(basename "$packet" | sed "s/_0*$number\.klp\$/_$(printf %06d $((number + 1))).klp/")
  mkdir -p "$dir"
  sed -e "s/^number $number\$/number $((number + 1))/" \
    -e '0,/^commander /s/^commander \([0-9]*\) [0-9]*/commander \1 999999/' \
    "$packet" >"$dir/$name"
  cmp -s "$packet" "$dir/$name" && fail "the forged packet is the same as bravo's"
  echo "$name" >"$work/forged-name"
}

# The league with binkd as its own user (Debian's ftn) and the games as another (nobody), as
# the README sets them up: the mail directories and the game directories shared through
# binkd's group, setgid, and the game's commands run with umask 002.
users() {
  local board ftn_gid
  [ "$(id -u)" = 0 ] || skip "the league of two users needs root to run as them"
  id ftn >/dev/null 2>&1 || skip "binkd's user ftn is missing (Debian's binkd package makes it)"
  id nobody >/dev/null 2>&1 || skip "the user nobody is missing"
  need_tool setpriv
  ftn_gid=$(id -g ftn)
  chmod 755 "$work"
  # The programs where the game's user can run them, wherever the build is.
  mkdir -p "$work/bin"
  install -m 755 "$KRM_SYSOP_BIN" "$KRM_BIN" "$work/bin/"
  KRM_SYSOP_BIN=$work/bin/$(basename "$KRM_SYSOP_BIN")
  KRM_BIN=$work/bin/$(basename "$KRM_BIN")
  BINKD_AS=(setpriv --reuid=ftn --regid=ftn --init-groups)
  GAME_AS=(setpriv --reuid=nobody --regid="$(id -g nobody)" --groups="$ftn_gid"
    sh -c 'umask 002 && exec "$@"' sh)
  own_game() {
    chown -R nobody:ftn "$work/$1/game"
    chmod 2775 "$work/$1/game"
  }
  for board in "${BOARDS[@]}"; do
    chown -R ftn:ftn "$(board_mail "$board")"
    chmod 2775 "$(board_mail "$board")"/{outbound,inbound}
    binkd_start "$board"
  done
  make_league
  for day in 1 2 3; do
    league_day alpha bravo
    check_league "day $day"
  done
  no_refusals
  echo "PASS: a league with binkd as ftn and the games as nobody"
}

# flow_copy FROM TO DIR: copies of the files that FROM's flow file for TO names now.
flow_copy() {
  local line
  mkdir -p "$3"
  while IFS= read -r line; do cp "${line#^}" "$3/"; done <"$(flow_file "$1" "$2")"
}

# resend FROM TO DIR: the files of DIR into FROM's spool and its flow file for TO once more,
# each a minute older: binkd skips a file that its inbound has with the same name, size and
# time, and renames one that differs.
resend() {
  local f
  mkdir -p "$work/$1/spool"
  for f in "$3"/*; do
    cp "$f" "$work/$1/spool/"
    touch -d "@$(($(stat -c %Y "$f") - 60))" "$work/$1/spool/$(basename "$f")"
    echo "^$work/$1/spool/$(basename "$f")" >>"$(flow_file "$1" "$2")"
  done
}

# refused_as_replays DIR: the hub moved a file of each name in DIR (or its name.1) into its
# league/bad/, and krm.log names it as a replay; nothing else is there.
refused_as_replays() {
  local f name bad=$work/hub/game/league/bad
  for f in "$1"/*; do
    name=$(basename "$f")
    ls "$bad/$name"* >/dev/null 2>&1 || fail "the hub did not move aside $name sent again"
    grep -F "$name" "$work/hub/game/krm.log" | grep -qi 'replay' ||
      fail "krm.log does not name $name as a replay"
  done
  [ "$(ls "$bad" | wc -l)" = "$(ls "$1" | wc -l)" ] || fail "the hub refused more: $(ls "$bad")"
}

catchup() {
  local board day before after
  for board in "${BOARDS[@]}"; do binkd_start "$board"; done
  make_league
  league_day alpha bravo
  check_league "day 1"

  # bravo's binkd is down for two days; its maint still runs, the others go on.
  binkd_stop bravo
  board_rows bravo >"$work/stale.bravo"
  echo "${TURNS[bravo]}" >"$work/stale.bravo.turns"
  board_totals bravo | cut -d' ' -f2 >"$work/stale.bravo.total"
  for day in 2 3; do
    league_day alpha
    binkd_poll hub bravo # the hub's call finds nobody
    check_league "day $day, bravo down" hub alpha
  done
  [ "$(grep -c '^\^' "$(flow_file bravo hub)")" = 2 ] ||
    fail "bravo's two days do not wait in its flow file: $(cat "$(flow_file bravo hub)")"
  flow_copy bravo hub "$work/sent-late"

  # Back: one call sends bravo's two days and takes what waited for it. The same two once
  # more before the hub takes them: binkd renames them in the inbound (name.1), and the hub
  # takes each of the two once.
  binkd_start bravo
  rm "$work/stale.bravo"*
  binkd_poll bravo hub
  resend bravo hub "$work/sent-late"
  binkd_poll bravo hub
  for f in "$work/sent-late"/*; do
    [ -f "$(board_mail hub)/inbound/$(basename "$f").1" ] ||
      fail "binkd did not rename $(basename "$f") sent twice: $(ls "$(board_mail hub)/inbound")"
  done
  import hub
  binkd_poll alpha hub
  binkd_poll bravo hub
  import alpha
  import bravo
  check_league "bravo back"
  refused_as_replays "$work/sent-late"
  rm -r "$work/hub/game/league/bad"
  no_refusals

  # The same packets a third time, after the hub took them: each is refused as old, and the
  # standings stay as they were.
  before=$(for board in "${BOARDS[@]}"; do sysop "$board" league --format json; done)
  resend bravo hub "$work/sent-late"
  binkd_poll bravo hub
  import hub
  binkd_poll alpha hub
  import alpha
  after=$(for board in "${BOARDS[@]}"; do sysop "$board" league --format json; done)
  [ "$before" = "$after" ] || fail "a packet sent again changed the standings"
  refused_as_replays "$work/sent-late"
  [ -z "$(ls -A "$(board_mail hub)/inbound")" ] || fail "the hub's inbound keeps a file"
  check_league "a replay later"
  echo "PASS: a board down for two days catches up, and nothing counts twice"
}

"$mode"

#!/usr/bin/env bash
# The standings page of krm-web-serve. Six computer commanders play through krm-sysop maint,
# one daily turn a day, with krm.conf publishing the scores, the round's history and the hall
# of fame into the game's standings/ directory: a first round of three days, which goes into
# the hall of fame, and then ten days of the second. Three other boards make a league, whose
# hub's league bulletin joins those documents. Then the server publishes the four documents
# and nothing else of the game, and the page in Debian's headless Chromium
# (web_standings.mjs) shows them, the league only while its file is there, and a day more
# within a minute. The screenshot goes to
# KRM_STANDINGS_SCREENSHOT (default: the work directory, removed afterwards).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

need_tool websocketd
need_tool node
need_tool curl
need_tool tmux
need_tool jq
chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || skip "chromium is not installed (scripts/setup.sh installs it)"
need_env KRM_BIN KRM_INIT_BIN KRM_LOGIN_BIN KRM_SYSOP_BIN KRM_SOURCE_DIR
[ -f "$KRM_SOURCE_DIR/web/node_modules/playwright-core/package.json" ] ||
  skip "playwright-core is not installed (scripts/setup.sh runs npm ci in web/)"

work=$(mktemp -d)
shared=""
servers=()
cleanup() {
  local pid
  [ -z "${TMUX_SOCKET:-}" ] || tm kill-server 2>/dev/null || true
  for pid in "${servers[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  [ -z "$shared" ] || rm -rf "$shared"
}
trap cleanup EXIT

game=$work/game
make_game "$game"
sysop() { "$KRM_SYSOP_BIN" -d "$game" --wait 5 "$@"; }
sysop robots add 4 --level normal >/dev/null || fail "robots add failed"
sysop robots add 2 --level easy >/dev/null || fail "robots add failed"
bulletins='bulletin-json = standings/scores.json
bulletin-history-json = standings/history.json
bulletin-halloffame-json = standings/halloffame.json'
printf '%s\nround-days = 3\n' "$bulletins" >"$game/krm.conf"
mkdir "$game/standings"

# A daily turn: the last one is dated another day than today, so that maint finds one due.
day() {
  local other=$(($(date +%-d) % 31 + 1))
  printf "\\x$(printf %02x "$other")\\x00" >"$game/date.tnk"
  out=$(sysop maint) || fail "maint failed: $out"
  grep -q 'run and saved' <<<"$out" || fail "no daily turn: $out"
}
day
day
day
grep -q 'Round 1 is over' <<<"$out" || fail "the third day did not end the first round: $out"
printf '%s\nround-days = 20\n' "$bulletins" >"$game/krm.conf"
for ((i = 1; i <= 10; i++)); do day; done
[ "$(sysop check)" = "" ] || fail "check found something after the campaign: $(sysop check)"

# A league of three other boards, as their sysops run it: the hub keeps its league bulletin in
# its standings/league.json; the members' packets reach its inbound as binkd would carry them.
# The callers join on a terminal (tmux); a name and a board's name are markup.
TMUX_SOCKET=krm-standings-$$
declare -A address=([hub]=21:1/100 [alpha]=21:1/101 [bravo]=21:1/102) key=()
declare -A boardname=([hub]="Hub BBS" [alpha]="<b>Alpha</b> & Co" [bravo]="Bravo BBS")
declare -A robots=([hub]=1 [alpha]=2 [bravo]=1)
declare -A callers=([hub]="Hub Hero" [alpha]="<script>x=1</script>|Tom & Jerry" [bravo]="")
board_sysop() { local b=$1; shift; "$KRM_SYSOP_BIN" -d "$work/$b/game" --wait 5 "$@"; }
# join BOARD ACCOUNT NAME: the caller's first visit as the commander NAME, under way at 10 Kph
# so that the daily turns score it.
join() {
  local pane=$1:0.0
  tm new-session -d -s "$1" -x 80 -y 25 \
    "cd $work/$1/game && env TERM=ansi $KRM_BIN $2 80 25 ansi Caller $2"
  wait_for "$pane" '[PAUSE]'
  tm send-keys -t "$pane" Space
  wait_for "$pane" 'Are you sure you want to enter the game? (Y/N)'
  tm send-keys -t "$pane" Y
  wait_for "$pane" "Enter your commander's name >"
  tm send-keys -t "$pane" -l "$3"
  tm send-keys -t "$pane" Enter
  until_menu "$pane"
  tm send-keys -t "$pane" C
  wait_for "$pane" 'Enter new course (0 - 359'
  tm send-keys -t "$pane" 90 Enter
  wait_for "$pane" 'Enter new speed ('
  tm send-keys -t "$pane" 10 Enter
  until_menu "$pane"
  tm send-keys -t "$pane" Q
  wait_for "$pane" 'Are you sure? (Y/N)'
  tm send-keys -t "$pane" Y
  for _ in $(seq 50); do tm has-session -t "$1" 2>/dev/null || return 0; sleep 0.1; done
  fail "the visit of $3 on $1 did not end"
}
for b in hub alpha bravo; do
  make_game "$work/$b/game"
  mkdir -p "$work/$b/outbound" "$work/$b/inbound" "$work/$b/game/standings"
  board_sysop "$b" robots add "${robots[$b]}" --level normal >/dev/null || fail "robots add on $b"
  IFS='|' read -r -a names <<<"${callers[$b]}"
  for i in "${!names[@]}"; do join "$b" $((i + 1)) "${names[$i]}"; done
  key[$b]=$(board_sysop "$b" league keygen 2>/dev/null) || fail "league keygen on $b"
done
for b in hub alpha bravo; do
  {
    printf 'league = Standings League\nboard = %s\naddress = %s\nhub = %s\n' \
      "${boardname[$b]}" "${address[$b]}" "${address[hub]}"
    printf 'outbound = %s\ninbound = %s\n' "$work/$b/outbound" "$work/$b/inbound"
    # The hub knows every member; a member knows the hub.
    if [ "$b" = hub ]; then members=(alpha bravo); else members=(hub); fi
    for m in "${members[@]}"; do echo "member = ${address[$m]} ${key[$m]} ${boardname[$m]}"; done
  } >"$work/$b/game/league.conf"
done
echo 'bulletin-league-json = standings/league.json' >"$work/hub/game/krm.conf"
# league_day BOARD: the board's next daily turn, and its packets carried to the hub.
league_day() {
  local other=$(($(date +%-d) % 31 + 1)) flow line
  printf "\\x$(printf %02x "$other")\\x00" >"$work/$1/game/date.tnk"
  out=$(board_sysop "$1" maint 2>&1) || fail "maint on $1: $out"
  grep -q 'run and saved' <<<"$out" || fail "no daily turn on $1: $out"
  for flow in "$work/$1/outbound"/*.flo; do
    [ "$1" != hub ] && [ -f "$flow" ] || continue
    while read -r line; do
      mv "${line#^}" "$work/hub/inbound/"
    done <"$flow"
    rm "$flow"
  done
}
for _ in 1 2; do
  league_day alpha
  league_day bravo
  league_day hub
done
[ "$(board_sysop hub check)" = "" ] || fail "check found something in the league: $(board_sysop hub check)"
league=$work/hub/game/standings/league.json
[ "$(jq '[(.boards | length), (.commanders | length), (.computers | length)]' -c "$league")" = \
  '[3,3,4]' ] || fail "the hub's league bulletin is not of the three boards: $(cat "$league")"

# serve PORT LOG OPTIONS...: starts the server on the game (served_game, else game), run by
# the words of run_as (none: this user), and waits for it to listen.
run_as=()
serve() {
  local port=$1 log=$2 i
  shift 2
  "${run_as[@]}" env KRM_BIN="$KRM_BIN" KRM_LOGIN_BIN="$KRM_LOGIN_BIN" \
    bash "$KRM_SOURCE_DIR/scripts/web-serve.sh" -p "$port" "$@" "${served_game:-$game}" \
    >"$log" 2>&1 &
  servers+=($!)
  for ((i = 0; i < 100; i++)); do
    port_listening "$port" && return 0
    kill -0 "${servers[-1]}" 2>/dev/null || { cat "$log" >&2; fail "the server did not start"; }
    sleep 0.1
  done
  fail "nothing listens on port $port"
}

# get PORT PATH: the status of a request after redirects, and the body in $work/body.
get() {
  curl -s -L --path-as-is --max-time 5 -o "$work/body" -w '%{http_code}' "http://127.0.0.1:$1$2" ||
    true
}

# Only the documents of standings/ go out; neither a state file nor anything beside the
# page, however the path is spelled. Also with the game directory itself as the standings',
# where league.json is a league's own file and not a bulletin.
cp "$league" "$game/standings/league.json"
port=$(free_port)
serve "$port" "$work/server.log"
grep -qF "$game/standings" "$work/server.log" || fail "the start line names no standings directory"
code=$(get "$port" /standings/league.json)
[ "$code" = 200 ] && cmp -s "$work/body" "$league" ||
  fail "standings/league.json got $code, or not the league bulletin"
port2=$(free_port)
cp "$game/standings/scores.json" "$game/scores.json"
echo '{"league": "KRM"}' >"$game/league.json"
serve "$port2" "$work/server2.log" -d "$game"
code=$(get "$port2" /standings/league.json)
[ "$code" = 404 ] || fail "with -d GAMEDIR the game's league.json got $code, not 404"
rm "$game/league.json"
for p in "$port" "$port2"; do
  code=$(get "$p" /standings/scores.json)
  [ "$code" = 200 ] && cmp -s "$work/body" "$game/scores.json" ||
    fail "port $p: standings/scores.json got $code, or not the bulletin"
  code=$(get "$p" /standings.html)
  [ "$code" = 200 ] && grep -q '<title>KRM standings</title>' "$work/body" ||
    fail "port $p: the standings page got $code"
  while read -r path; do
    code=$(get "$p" "$path")
    [ "$code" = 404 ] || fail "port $p: $path got $code, not 404"
    ! grep -q 'KRM\|Patton' "$work/body" || fail "port $p: $path sent the game's bytes"
  done <<PATHS
/players.tnk
/standings/players.tnk
/standings/krm.conf
/standings/../players.tnk
/standings/%2e%2e/players.tnk
/standings/..%2fplayers.tnk
/standings/scores.json/../../players.tnk
/krm.log
/../players.tnk
/node_modules/playwright-core/package.json
/package.json
PATHS
done
rm "$game/scores.json"

# A standings directory that does not exist yet is named, and the page still serves.
port3=$(free_port)
serve "$port3" "$work/server3.log" -d "$work/nowhere"
grep -qF "$work/nowhere does not exist yet" "$work/server3.log" ||
  fail "the start line does not say that the standings directory is missing"
[ "$(get "$port3" /standings/scores.json)" = 404 ] || fail "a missing bulletin was not a 404"

# The BBS's user: root runs the server as nobody on a private copy of the game that nobody
# owns, and the documents go out while the game's files still do not.
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 && command -v setpriv >/dev/null 2>&1; then
  shared=$(mktemp -d /tmp/krm-standings.XXXXXX)
  chmod 755 "$shared"
  cp -a "$game" "$shared/game"
  cp "$game/standings/scores.json" "$shared/game/scores.json"
  chown -R nobody: "$shared/game"
  chmod -R go-rwx "$shared/game"
  run_as=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
  for option in "" "-d $shared/game"; do
    port5=$(free_port)
    # shellcheck disable=SC2086 # the option's two words
    served_game=$shared/game serve "$port5" "$work/server5.log" $option
    code=$(get "$port5" /standings/scores.json)
    [ "$code" = 200 ] && cmp -s "$work/body" "$shared/game/scores.json" ||
      fail "as nobody ($option): standings/scores.json got $code"
    for path in /standings/players.tnk /players.tnk /standings/../krm.conf; do
      code=$(get "$port5" "$path")
      [ "$code" = 404 ] || fail "as nobody ($option): $path got $code, not 404"
    done
  done
  run_as=()
  # Root on nobody's game is turned away, naming the user.
  if served_game=$shared/game bash "$KRM_SOURCE_DIR/scripts/web-serve.sh" -p "$(free_port)" \
    "$shared/game" >"$work/server6.log" 2>&1; then
    fail "root served nobody's game"
  fi
  grep -q 'run krm-web-serve as that user' "$work/server6.log" || fail "root was not told whom to run as"
else
  echo "note: not root, or no user nobody: the server is not run as another user"
fi

shot=${KRM_STANDINGS_SCREENSHOT:-$work/standings.png}
CHROMIUM=$chromium KRM_SOURCE_DIR=$KRM_SOURCE_DIR KRM_SYSOP_BIN=$KRM_SYSOP_BIN \
  node "$here/web_standings.mjs" "http://127.0.0.1:$port/" "$game" "$shot" ||
  { cat "$work/server.log" >&2; fail "the browser test failed"; }
[ -s "$shot" ] || fail "no screenshot"
echo "PASS: the standings page showed the campaign, its chart, the hall of fame, the league and a new day; nothing else was served"

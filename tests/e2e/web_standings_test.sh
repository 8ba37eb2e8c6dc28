#!/usr/bin/env bash
# The standings page of krm-web-serve. Six computer commanders play through krm-sysop maint,
# one daily turn a day, with krm.conf publishing the scores, the round's history and the hall
# of fame into the game's standings/ directory: a first round of three days, which goes into
# the hall of fame, and then ten days of the second. Then the server publishes those three
# documents and nothing else of the game, and the page in Debian's headless Chromium
# (web_standings.mjs) shows them, and a day more within a minute. The screenshot goes to
# KRM_STANDINGS_SCREENSHOT (default: the work directory, removed afterwards).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

need_tool websocketd
need_tool node
need_tool curl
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

# Only the three documents of standings/ go out; neither a state file nor anything beside the
# page, however the path is spelled. Also with the game directory itself as the standings'.
port=$(free_port)
serve "$port" "$work/server.log"
grep -qF "$game/standings" "$work/server.log" || fail "the start line names no standings directory"
port2=$(free_port)
cp "$game/standings/scores.json" "$game/scores.json"
serve "$port2" "$work/server2.log" -d "$game"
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
echo "PASS: the standings page showed the campaign, its chart, the hall of fame and a new day; nothing else was served"

#!/usr/bin/env bash
# The telnet recipe: scripts/telnet-serve.sh on a free loopback port, and a real telnet client
# in tmux that logs in with a commander's name and password, plays a visit to the menu and
# quits. The visit is saved in the game directory. A second caller with a wrong password is
# refused and never reaches krm. The server is gone after it is stopped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

need_tool tmux
need_tool socat
need_tool telnet
need_tool node
need_tool pgrep
[ -x /usr/sbin/telnetd ] || skip "/usr/sbin/telnetd is not installed (scripts/setup.sh installs it)"
need_env KRM_BIN KRM_INIT_BIN KRM_LOGIN_BIN KRM_SYSOP_BIN KRM_SOURCE_DIR

work=$(mktemp -d)
TMUX_SOCKET=krm-telnet-$$
server=""
others=()
cleanup() {
  local pid
  tm kill-server 2>/dev/null || true
  for pid in $server "${others[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # A login that outlived its server (a failure above) goes too, not to spin on.
  pkill -KILL -f "krm-login --dir $work/game" 2>/dev/null || true
  for _ in 1 2 3 4 5 6 7 8 9 10; do rm -rf "$work" 2>/dev/null && break; sleep 0.2; done
}
trap cleanup EXIT

make_game "$work/game"
cp "$work/game/players.tnk" "$work/players.before"
echo 'secret 99' | "$KRM_SYSOP_BIN" -d "$work/game" accounts add "Wire Runner" --account 4711 >/dev/null

# No passwords is for loopback alone.
status=0
bash "$KRM_SOURCE_DIR/scripts/telnet-serve.sh" -N -a 0.0.0.0 "$work/game" 2>"$work/refused" ||
  status=$?
[ "$status" = 2 ] && grep -qF 'listens on 127.0.0.1 alone' "$work/refused" ||
  fail "-N with another address was not refused"

# Root serves no game of another user: its visits would leave files that user cannot use.
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
  make_game "$work/theirs"
  chown -R nobody "$work/theirs"
  for server in telnet web; do
    status=0
    timeout 10 bash "$KRM_SOURCE_DIR/scripts/$server-serve.sh" -p "$(free_port)" "$work/theirs" \
      >/dev/null 2>"$work/theirs.err" || status=$?
    [ "$status" = 1 ] && grep -qF "belongs to nobody; run krm-$server-serve as that user" \
      "$work/theirs.err" || fail "root served another user's game: $(cat "$work/theirs.err")"
  done
fi

port=$(free_port)
KRM_BIN=$KRM_BIN KRM_LOGIN_BIN=$KRM_LOGIN_BIN \
  bash "$KRM_SOURCE_DIR/scripts/telnet-serve.sh" -p "$port" -m 20 "$work/game" \
  >"$work/server.log" 2>&1 &
server=$!
for ((i = 0; i < 100; i++)); do
  port_listening "$port" && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log" >&2; fail "the server did not start"; }
  sleep 0.1
done
port_listening "$port" || fail "nothing listens on port $port"
# Loopback only: the listening socket is bound to 127.0.0.1, not to every address.
hex=$(printf '%04X' "$port")
awk -v p="$hex" '$2 == "0100007F:" p && $4 == "0A" { found = 1 } END { exit !found }' /proc/net/tcp ||
  fail "the server does not listen on 127.0.0.1 alone"

# login SESSION NAME PASSWORD: a telnet client in a tmux session of its own gives a name and a
# password; pane is its pane. It reports a BBS terminal type, so the door's bytes reach it as
# they are (a UTF-8 type gets them through krm-cp437, which turns the door's form feeds into
# clearing the screen: below, the scripted client checks both).
login() {
  tm new-session -d -s "$1" -x 90 -y 50 \
    "env -i PATH=$PATH HOME=$work TERM=ansi telnet 127.0.0.1 $port; echo telnet-ended; sleep 30"
  pane=$1:0.0
  wait_for "$pane" 'Commander name >'
  tm send-keys -t "$pane" "$2" Enter
  wait_for "$pane" 'Password >'
  tm send-keys -t "$pane" "$3" Enter
}

login call 'wire runner' 'secret 99'
wait_for "$pane" 'Welcome, commander Wire Runner.'
screen_text "$pane" | grep -qF 'secret' && fail "the password was echoed"
wait_for "$pane" '[PAUSE]'
tm send-keys -t "$pane" Space
wait_for "$pane" 'Welcome, Wire_Runner.'
wait_for "$pane" 'Are you sure you want to enter the game? (Y/N)'
tm send-keys -t "$pane" Y
wait_for "$pane" "Enter your commander's name >"
tm send-keys -t "$pane" Netrunner Enter
until_menu "$pane"
tm send-keys -t "$pane" Q
wait_for "$pane" 'Are you sure? (Y/N)'
tm send-keys -t "$pane" Y
wait_for "$pane" '+++ Saving +++'
wait_for "$pane" 'telnet-ended'

grep -qF Netrunner "$work/game/names.tnk" || fail "the commander's name was not saved"
# The account is the first 16-bit field of a slot's record of 39 bytes.
saved=""
for ((slot = 1; slot <= 10; slot++)); do
  value=$(od -An -v -t u2 -j $(((slot - 1) * 39)) -N 2 "$work/game/players.tnk" | tr -d ' ')
  [ "$value" = 4711 ] && saved=$value && break
done
[ "$saved" = 4711 ] || fail "no slot holds account 4711"
cmp -s "$work/players.before" "$work/game/players.tnk" && fail "players.tnk was not saved"

# A wrong password: refused, and krm never starts (the visit log has no second visit).
cp "$work/game/players.tnk" "$work/players.after"
login wrong 'Wire Runner' 'not it at all'
wait_for "$pane" 'Wrong name or password.' 20
for guess in 'secret 98' 'Secret 99'; do
  wait_for "$pane" 'Commander name >' 20
  tm send-keys -t "$pane" 'Wire Runner' Enter
  wait_for "$pane" 'Password >'
  tm send-keys -t "$pane" "$guess" Enter
done
wait_for "$pane" 'Too many tries; goodbye.' 30
wait_for "$pane" 'telnet-ended' 20
[ "$(grep -c 'visit start' "$work/game/krm.log")" = 1 ] || fail "a wrong password reached krm"
grep -qF '"Wire Runner": login failed: wrong password from 127.0.0.1' "$work/game/krm.log" ||
  fail "the failure, with the caller's address, is not in the visit log"
cmp -s "$work/players.after" "$work/game/players.tnk" || fail "players.tnk changed after a refusal"

# serve PORT LOG OPTIONS...: another server on the game, listening when it returns.
serve() {
  local port=$1 log=$2 i
  shift 2
  KRM_BIN=$KRM_BIN KRM_LOGIN_BIN=$KRM_LOGIN_BIN \
    bash "$KRM_SOURCE_DIR/scripts/telnet-serve.sh" -p "$port" "$@" "$work/game" >"$log" 2>&1 &
  others+=($!)
  for ((i = 0; i < 100; i++)); do
    port_listening "$port" && return 0
    kill -0 "${others[-1]}" 2>/dev/null || { cat "$log" >&2; fail "the server did not start"; }
    sleep 0.1
  done
  fail "nothing listens on port $port"
}
# work_dir_of PID: the work directory of the server script PID (its visit scripts live there).
work_dir_of() {
  local socat
  socat=$(pgrep -P "$1" -x socat) || return 0
  tr '\0' '\n' <"/proc/$socat/cmdline" | grep -o '/tmp/krm-telnet\.[A-Za-z0-9]*' | head -1
}
# telnetd_count PID: the telnetd processes of the server script PID (each runs its visit
# script, which lives in the server's own work directory).
telnetd_count() {
  local dir
  dir=$(work_dir_of "$1")
  [ -n "$dir" ] || { echo 0; return; }
  pgrep -c -f "^/usr/sbin/telnetd .*$dir/" || true
}

# The cap: with the default ten visits at once held by silent callers, an eleventh connection
# is told so and closed at once, and no eleventh telnetd starts.
port2=$(free_port)
serve "$port2" "$work/server2.log"
held=()
for ((i = 0; i < 10; i++)); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$port2"
  held+=("$fd")
done
sleep 1
started=$SECONDS
status=0
timeout 10 socat -u "TCP4:127.0.0.1:$port2" - >"$work/eleventh" 2>/dev/null || status=$?
[ "$status" != 124 ] || fail "an eleventh connection was kept open"
((SECONDS - started <= 3)) || fail "an eleventh connection took $((SECONDS - started)) s to close"
grep -qF 'All 10 lines are busy; please call again later.' "$work/eleventh" ||
  fail "an eleventh caller was not told why: $(cat -v "$work/eleventh")"
count=$(telnetd_count "${others[-1]}")
[ "$count" -le 10 ] || fail "$count telnetd processes for 10 visits at once"
grep -qF 'turned away' "$work/server2.log" || fail "the refusal is not in the server's log"
for fd in "${held[@]}"; do exec {fd}<&-; done

# The deadline of the negotiation and the login: a caller who never answers telnetd's
# questions, and one who stops at the name prompt, are cut off when it passes; a line then
# serves the next caller.
port3=$(free_port)
serve "$port3" "$work/server3.log" -c 2 -l 3
started=$SECONDS
status=0
timeout 15 socat -u "TCP4:127.0.0.1:$port3" - >"$work/silent" 2>/dev/null &
silent=$!
node "$here/telnet_client.mjs" "$port3" "$work/idle" --ttype xterm 'expect:Commander name >' \
  closed || fail "a caller idle at the name prompt was not cut off"
wait "$silent" || status=$?
[ "$status" != 124 ] || fail "a silent connection was kept open past the deadline"
((SECONDS - started <= 8)) || fail "the deadline of 3 s took $((SECONDS - started)) s"
grep -qF 'No login within 3 seconds' "$work/idle" || fail "the idle caller was not told why"
[ "$(telnetd_count "${others[-1]}")" = 0 ] || fail "a telnetd outlived its deadline"
# The login ends with the hang-up of its terminal; a loaded machine may take a while for it,
# and its own limits are minutes. Only this server's logins count (their door is in its work
# directory).
dir3=$(work_dir_of "${others[-1]}")
[ -n "$dir3" ] || fail "the third server's work directory is not found"
logins="krm-login --dir $work/game --krm $dir3/door"
for ((i = 0; i < 200; i++)); do
  pgrep -f "$logins" >/dev/null || break
  sleep 0.1
done
if pgrep -f "$logins" >/dev/null; then
  for pid in $(pgrep -f "$logins"); do
    ps -o pid,ppid,pgid,sid,tty,stat,wchan:32,etimes,args -p "$pid" >&2 || true
    cat "/proc/$pid/stack" >&2 2>/dev/null || true
  done
  fail "a login outlived its deadline by 20 s"
fi
grep -qF 'no login within 3 seconds' "$work/server3.log" || fail "the drop is not in the server's log"
# The deadline ends with the login: an admitted caller plays on past it.
node "$here/telnet_client.mjs" "$port3" "$work/next" --ttype xterm 'expect:Commander name >' \
  'send:Wire Runner\r' 'expect:Password >' 'send:secret 99\r' 'expect:Welcome, commander' wait:4 \
  menu send:Q 'expect:Are you sure? (Y/N)' send:Y 'expect:+++ Saving +++' closed ||
  fail "an admitted caller did not play on past the deadline"
grep -qF 'No login within' "$work/next" && fail "an admitted caller was cut off"

# The character set of each caller, from the terminal type the client reports: the local
# map's ground shading arrives as code page 437 bytes (B0 to B2) or as UTF-8 (E2 96 91 to 93).
# Without a reported type (telnetd then says "network") the server's -u decides.
sed -i '2s/^2{/1{/' "$work/game/tankcfg.cfg"  # the full menu, and so the map, for one commander
port4=$(free_port)
serve "$port4" "$work/server4.log"
port5=$(free_port)
serve "$port5" "$work/server5.log" -u
n=0
while read -r server_port ttype want; do
  n=$((n + 1))
  type_option=()
  [ "$ttype" = - ] || type_option=(--ttype "$ttype")
  node "$here/telnet_client.mjs" "$server_port" "$work/map.$n" "${type_option[@]}" \
    'expect:Commander name >' 'send:Wire Runner\r' 'expect:Password >' 'send:secret 99\r' \
    menu send:L 'expect:Start X:' menu send:Q 'expect:Are you sure? (Y/N)' send:Y closed ||
    fail "terminal type $ttype: the visit did not reach the map"
  bytes=$(od -An -v -t x1 "$work/map.$n" | tr -s ' \n' ' ')
  case $want in
    cp437)
      [[ $bytes =~ \ b[012]\  && ! $bytes =~ \ e2\ 96\ 9[123] ]] ||
        fail "terminal type $ttype (port $server_port) did not get code page 437"
      ;;
    utf8)
      [[ $bytes =~ \ e2\ 96\ 9[123] ]] && iconv -f UTF-8 -t UTF-8 "$work/map.$n" >/dev/null 2>&1 ||
        fail "terminal type $ttype (port $server_port) did not get UTF-8"
      ;;
  esac
done <<CASES
$port4 SyncTERM cp437
$port4 NetRunner cp437
$port4 ANSI cp437
$port4 xterm utf8
$port4 xterm-256color utf8
$port4 linux utf8
$port4 screen utf8
$port4 tmux-256color utf8
$port4 - cp437
$port5 - utf8
$port5 SyncTERM cp437
CASES

kill "$server"
wait "$server" 2>/dev/null || true
server=""
for ((i = 0; i < 50; i++)); do
  port_listening "$port" || break
  sleep 0.1
done
port_listening "$port" && fail "the server still listens after it was stopped"
echo "PASS: a telnet caller logged in and played a visit; a wrong password was refused"

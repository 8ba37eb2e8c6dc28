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
[ -x /usr/sbin/telnetd ] || skip "/usr/sbin/telnetd is not installed (scripts/setup.sh installs it)"
need_env KRM_BIN KRM_INIT_BIN KRM_LOGIN_BIN KRM_SYSOP_BIN KRM_SOURCE_DIR

work=$(mktemp -d)
TMUX_SOCKET=krm-telnet-$$
server=""
cleanup() {
  tm kill-server 2>/dev/null || true
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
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
# password; pane is its pane.
login() {
  tm new-session -d -s "$1" -x 90 -y 50 \
    "env -i PATH=$PATH HOME=$work TERM=xterm telnet 127.0.0.1 $port; echo telnet-ended; sleep 30"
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
grep -qF '"Wire Runner": login failed: wrong password' "$work/game/krm.log" ||
  fail "the failure is not in the visit log"
cmp -s "$work/players.after" "$work/game/players.tnk" || fail "players.tnk changed after a refusal"

kill "$server"
wait "$server" 2>/dev/null || true
server=""
for ((i = 0; i < 50; i++)); do
  port_listening "$port" || break
  sleep 0.1
done
port_listening "$port" && fail "the server still listens after it was stopped"
echo "PASS: a telnet caller logged in and played a visit; a wrong password was refused"

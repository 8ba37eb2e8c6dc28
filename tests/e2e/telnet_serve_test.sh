#!/usr/bin/env bash
# The telnet recipe: scripts/telnet-serve.sh on a free loopback port, and a real telnet client
# in tmux that gives its account and name, plays a visit to the menu and quits. The visit is
# saved in the game directory, and the server is gone after it is stopped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

need_tool tmux
need_tool socat
need_tool telnet
[ -x /usr/sbin/telnetd ] || skip "/usr/sbin/telnetd is not installed (scripts/setup.sh installs it)"
need_env KRM_BIN KRM_INIT_BIN KRM_SOURCE_DIR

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

port=$(free_port)
KRM_BIN=$KRM_BIN bash "$KRM_SOURCE_DIR/scripts/telnet-serve.sh" -p "$port" -m 20 "$work/game" \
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

tm new-session -d -s call -x 90 -y 50 \
  "env -i PATH=$PATH HOME=$work TERM=xterm telnet 127.0.0.1 $port; echo telnet-ended; sleep 30"
pane=call:0.0

wait_for "$pane" 'Account number (1-32767) >'
tm send-keys -t "$pane" 4711 Enter
wait_for "$pane" 'Your name (one to three words) >'
tm send-keys -t "$pane" 'Wire Runner' Enter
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

kill "$server"
wait "$server" 2>/dev/null || true
server=""
for ((i = 0; i < 50; i++)); do
  port_listening "$port" || break
  sleep 0.1
done
port_listening "$port" && fail "the server still listens after it was stopped"
echo "PASS: a telnet caller played a visit through the recipe"

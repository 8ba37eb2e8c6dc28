#!/usr/bin/env bash
# Serves the KRM door over telnet on a loopback port, without a BBS: one visit per connection.
#
#   scripts/telnet-serve.sh [-p PORT] [-m MINUTES] [-u] GAMEDIR
#
#   -p PORT     the port on 127.0.0.1 (default 2323); nothing listens on other addresses
#   -m MINUTES  the time each caller gets (default 60; more than 32767 gives 32767)
#   -u          the callers have UTF-8 terminals: the door's output goes through krm-cp437
#   GAMEDIR     a game made with krm-newgame
#
# Then, from the same machine:  telnet -8 127.0.0.1 2323  (-8: the door's bytes above 127 pass)
#
# socat accepts each connection and starts Debian's inetutils telnetd on it, which speaks the
# telnet protocol and gives the caller a pseudo-terminal; instead of a login, telnetd runs a
# small script that asks for the caller's account number and name, takes the screen width
# from the terminal, and starts krm in GAMEDIR with that data as its command line. Anyone who
# reaches the port can claim any account: keep it on loopback, or put a real BBS in front.
#
# krm is taken from KRM_BIN, the PATH, or the build/ tree; krm-cp437 likewise from
# KRM_CP437_BIN. Stop the server with Ctrl-C or SIGTERM; visits under way run to their end.
set -euo pipefail

me=telnet-serve.sh
usage() {
  sed -n '4,9s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

port=2323 minutes=60 utf8=0
while getopts "p:m:uh" opt; do
  case $opt in
    p) port=$OPTARG ;;
    m) minutes=$OPTARG ;;
    u) utf8=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] && [ -n "$1" ] || usage
# Digits are checked before any arithmetic, which wraps round beyond 64 bits.
[[ $port =~ ^0*([0-9]{1,5})$ ]] && port=$((10#${BASH_REMATCH[1]})) && [ "$port" -ge 1 ] &&
  [ "$port" -le 65535 ] || usage
[[ $minutes =~ ^[0-9]+([.][0-9]+)?$ ]] || usage
# The door reads the time as a real number; one beyond a double's range would read as 0.
minutes=$(awk -v t="$minutes" 'BEGIN { m = t + 0; if (m > 32767) m = 32767; printf "%.2f", m }')

root=$(cd "$(dirname "$0")/.." && pwd)
case $1 in
  /*) game=$1 ;;
  *) game=./$1 ;;  # neither an option of cd nor looked up in CDPATH
esac
game=$(cd "$game" && pwd) || { echo "$me: no game directory $1" >&2; exit 1; }
[ -f "$game/players.tnk" ] || { echo "$me: $game holds no game; run krm-newgame first" >&2; exit 1; }

find_program() {  # NAME ENVIRONMENT-VALUE BUILD-PATH
  if [ -n "$2" ]; then echo "$2"; return; fi
  command -v "$1" 2>/dev/null && return
  [ -x "$3" ] && echo "$3"
}
krm=$(find_program krm "${KRM_BIN:-}" "$root/build/src/krm")
[ -n "$krm" ] || { echo "$me: krm not found (set KRM_BIN)" >&2; exit 1; }
krm=$(readlink -f "$krm")
filter=""
if [ "$utf8" = 1 ]; then
  filter=$(find_program krm-cp437 "${KRM_CP437_BIN:-}" "$root/build/tools/krm-cp437")
  [ -n "$filter" ] || { echo "$me: krm-cp437 not found (set KRM_CP437_BIN)" >&2; exit 1; }
  filter=$(readlink -f "$filter")
fi

for tool in socat /usr/sbin/telnetd; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$me: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done

# telnetd clears the environment and socat splits its command at blanks, so the visit script
# carries its settings itself and lives at a path without blanks or commas.
work=$(mktemp -d /tmp/krm-telnet.XXXXXX)
server=""
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 0' INT TERM

{
  echo '#!/usr/bin/env bash'
  printf 'game=%q krm=%q minutes=%q filter=%q\n' "$game" "$krm" "$minutes" "$filter"
  cat <<'VISIT'
# One caller: ask who it is, then run one visit of the door with that as its command line.
cd "$game" || exit 1
printf '\r\nKRM tank combat\r\n\r\n'
account=""
for try in 1 2 3; do
  read -r -p "Account number (1-32767) > " account || exit 0
  if [[ $account =~ ^[0-9]{1,5}$ ]] && ((10#$account >= 1 && 10#$account <= 32767)); then
    account=$((10#$account))
    break
  fi
  account=""
done
[ -n "$account" ] || exit 0
read -r -p "Your name (one to three words) > " name || exit 0
read -r -a words <<<"$name"
[ ${#words[@]} -gt 0 ] || words=(Guest)
words=("${words[@]:0:3}")

# The telnet client reports its window size; the door keeps 8 bits of the width.
cols=$(stty size 2>/dev/null | cut -d' ' -f2)
[[ $cols =~ ^[0-9]+$ ]] && [ "$cols" -ge 1 ] || cols=80
[ "$cols" -le 255 ] || cols=255
case ${TERM:-dumb} in
  dumb | unknown) terminal=tty ;;
  *) terminal=ansi ;;
esac

# telnetd closes the connection as soon as this script ends and drops what it has not relayed
# yet: the door's last lines get a moment to go out.
if [ -n "$filter" ]; then
  "$krm" "$account" "$cols" "$minutes" "$terminal" "${words[@]}" | "$filter"
  code=${PIPESTATUS[0]}
else
  "$krm" "$account" "$cols" "$minutes" "$terminal" "${words[@]}"
  code=$?
fi
sleep 0.5
exit "$code"
VISIT
} >"$work/visit"
chmod 755 "$work/visit"

echo "$me: serving $game on 127.0.0.1:$port (telnet 127.0.0.1 $port); Ctrl-C stops"
socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" \
  "EXEC:/usr/sbin/telnetd -h -E $work/visit,nofork" &
server=$!
status=0
wait "$server" || status=$?
server=""
exit "$status"

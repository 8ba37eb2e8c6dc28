#!/usr/bin/env bash
# Serves the KRM door over telnet without a BBS: one login and one visit per connection.
#
#   scripts/telnet-serve.sh [-p PORT] [-a ADDRESS] [-m MINUTES] [-i MINUTES] [-r] [-u] GAMEDIR
#   scripts/telnet-serve.sh -N [-p PORT] [-m MINUTES] [-u] GAMEDIR
#
#   -p PORT     the port (default 2323)
#   -a ADDRESS  the address to listen on (default 127.0.0.1, loopback only)
#   -m MINUTES  the time each caller gets (default 60; more than 32767 gives 32767)
#   -i MINUTES  how long a prompt waits for a key (default 5; 0: no limit)
#   -r          callers may register new commanders (off by default)
#   -u          the callers have UTF-8 terminals: the door's output goes through krm-cp437
#   -N          no passwords, for tests only: the caller types any account number and name
#               and is believed. Listens on 127.0.0.1 alone; -a is refused with it.
#   GAMEDIR     a game made with krm-newgame; its commanders are kept by krm-sysop accounts
#
# Then:  telnet -8 127.0.0.1 2323  (-8: the door's bytes above 127 pass)
#
# socat accepts each connection and starts Debian's inetutils telnetd on it, which speaks the
# telnet protocol and gives the caller a pseudo-terminal; instead of the system's login,
# telnetd runs a small script that takes the screen width from the terminal and runs
# krm-login, which asks for the commander's name and password (see krm-login --help) and then
# starts krm in GAMEDIR as that commander. Every login, failure and lock is in GAMEDIR/krm.log.
# Telnet is not encrypted: passwords cross the network in clear. Beyond a trusted network,
# serve the web page over TLS instead (scripts/web-serve.sh).
#
# krm, krm-login and krm-cp437 are taken from KRM_BIN, KRM_LOGIN_BIN and KRM_CP437_BIN, the
# PATH, or the build/ tree. Stop the server with Ctrl-C or SIGTERM; visits under way run on.
set -euo pipefail

me=telnet-serve.sh
usage() {
  sed -n '4,16s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

port=2323 minutes=60 utf8=0 address="" idle=5 register=0 nopassword=0
while getopts "p:a:m:i:ruNh" opt; do
  case $opt in
    p) port=$OPTARG ;;
    a) address=$OPTARG ;;
    m) minutes=$OPTARG ;;
    i) idle=$OPTARG ;;
    r) register=1 ;;
    u) utf8=1 ;;
    N) nopassword=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] && [ -n "$1" ] || usage
. "$(dirname "$0")/serve-common.sh"
serve_checks
if [ "$nopassword" = 1 ]; then
  if [ -n "$address" ] && [ "$address" != 127.0.0.1 ]; then
    echo "$me: -N (no passwords) listens on 127.0.0.1 alone" >&2
    exit 2
  fi
  [ "$register" = 0 ] || { echo "$me: -N and -r do not go together" >&2; exit 2; }
fi
[ -n "$address" ] || address=127.0.0.1
# An address is an IPv4 or IPv6 literal: socat takes nothing else from it.
[[ $address =~ ^[0-9a-fA-F.:]{2,45}$ ]] || { echo "$me: -a wants an IP address" >&2; exit 2; }
minutes=$(capped_minutes "$minutes")
game_directory "$1"
krm=$(program krm KRM_BIN)
login=""
[ "$nopassword" = 1 ] || login=$(program krm-login KRM_LOGIN_BIN)
filter=""
[ "$utf8" = 0 ] || filter=$(program krm-cp437 KRM_CP437_BIN)

for tool in socat /usr/sbin/telnetd; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$me: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done

# telnetd clears the environment and socat splits its command at blanks, so the visit script
# carries its settings itself and lives at a path without blanks or commas.
serve_work_dir telnet

serve_visit_script game krm login minutes filter idle register <<'VISIT'
cd "$game" || exit 1
# The telnet client reports its window size; the door keeps 8 bits of the width.
cols=$(stty size 2>/dev/null | cut -d' ' -f2)
[[ $cols =~ ^[0-9]+$ ]] && [ "$cols" -ge 1 ] || cols=80
[ "$cols" -le 255 ] || cols=255
case ${TERM:-dumb} in
  dumb | unknown) terminal=tty ;;
  *) terminal=ansi ;;
esac

if [ -n "$login" ]; then
  # One caller: the login, then one visit as the commander it admits.
  command=("$login" --dir "$game" --krm "$krm" --width "$cols" --minutes "$minutes"
    --terminal "$terminal" --idle-minutes "$idle")
  [ "$register" = 0 ] || command+=(--register)
else
  # No passwords: ask who it is, then run one visit with that as the door's command line.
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
  command=("$krm" "$account" "$cols" "$minutes" "$terminal" "${words[@]:0:3}")
fi

# telnetd closes the connection as soon as this script ends and drops what it has not relayed
# yet: the door's last lines get a moment to go out.
if [ -n "$filter" ]; then
  "${command[@]}" | "$filter"
  code=${PIPESTATUS[0]}
else
  "${command[@]}"
  code=$?
fi
sleep 0.5
exit "$code"
VISIT

echo "$me: serving $game on $address port $port (telnet $address $port); Ctrl-C stops"
family=TCP4 bind=$address
if [[ $address == *:* ]]; then family=TCP6 bind="[$address]"; fi
serve_run socat "$family-LISTEN:$port,bind=$bind,reuseaddr,fork" \
  "EXEC:/usr/sbin/telnetd -h -E $work/visit,nofork"

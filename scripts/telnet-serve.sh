#!/usr/bin/env bash
# Serves the KRM door over telnet without a BBS: one login and one visit per connection.
#
#   scripts/telnet-serve.sh [-p PORT] [-a ADDRESS] [-c VISITS] [-l SECONDS] [-m MINUTES]
#                           [-i MINUTES] [-r] [-u] GAMEDIR
#   scripts/telnet-serve.sh -N [-p PORT] [-c VISITS] [-l SECONDS] [-m MINUTES] [-u] GAMEDIR
#
#   -p PORT     the port (default 2323)
#   -a ADDRESS  the address to listen on (default 127.0.0.1, loopback only)
#   -c VISITS   visits at once (default 10); a caller beyond them is told so and cut off
#   -l SECONDS  the time from the connection to the end of the login (default 180)
#   -m MINUTES  the time each caller gets (default 60; more than 32767 gives 32767)
#   -i MINUTES  how long a prompt waits for a key (default 5; 0: no limit)
#   -r          callers may register new commanders (off by default)
#   -u          a caller whose terminal type says neither has a UTF-8 terminal: the door's
#               output goes through krm-cp437 (default: code page 437). By the terminal
#               type the client reports, SyncTERM, NetRunner and ANSI get code page 437,
#               xterm, linux, screen, tmux and the like UTF-8, whatever -u says.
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
  sed -n '4,22s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

port=2323 minutes=60 utf8=0 address="" idle=5 register=0 nopassword=0 visits=10 deadline=180
while getopts "p:a:c:l:m:i:ruNh" opt; do
  case $opt in
    p) port=$OPTARG ;;
    a) address=$OPTARG ;;
    c) visits=$OPTARG ;;
    l) deadline=$OPTARG ;;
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
[[ $visits =~ ^0*([0-9]{1,4})$ ]] && visits=$((10#${BASH_REMATCH[1]})) && [ "$visits" -ge 1 ] ||
  usage
[[ $deadline =~ ^0*([0-9]{1,5})$ ]] && deadline=$((10#${BASH_REMATCH[1]})) &&
  [ "$deadline" -ge 1 ] || usage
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
filter=$(program krm-cp437 KRM_CP437_BIN)

for tool in socat /usr/sbin/telnetd flock; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$me: $tool is missing; run scripts/setup.sh" >&2; exit 1; }
done

# telnetd clears the environment and socat splits its command at blanks, so the visit script
# carries its settings itself and lives at a path without blanks or commas.
serve_work_dir telnet

# Each connection first takes a free line (a lock on $work/line.N, held until its telnetd and
# everything it started have ended), else it is told that all are busy and closed. The line
# then waits the deadline: a caller not admitted by then (the door wrapper marks
# $work/admitted.N when krm starts) is cut off, whether telnetd is still negotiating or the
# login is still asking.
serve_script accept work visits deadline me <<'ACCEPT'
peer=${SOCAT_PEERADDR:-a caller}
for ((line = 1; line <= visits; line++)); do
  exec 9>>"$work/line.$line"
  flock -n 9 && break
  exec 9>&-
done
if ((line > visits)); then
  printf '\r\nAll %d lines are busy; please call again later.\r\n' "$visits"
  echo "$me: $peer turned away: $visits visits at once" >&2
  exit 0
fi
rm -f "$work/admitted.$line"
/usr/sbin/telnetd -h -E "$work/visit $line" 0<&0 &
telnetd=$!
sleep "$deadline" 0</dev/null 1>/dev/null 9>&- &
clock=$!
ended=""
wait -n -p ended "$telnetd" "$clock" || true
if [ "$ended" = "$telnetd" ]; then
  kill "$clock" 2>/dev/null
elif [ -e "$work/admitted.$line" ]; then
  wait "$telnetd"
else
  kill "$telnetd" 2>/dev/null
  wait "$telnetd"
  printf '\r\nNo login within %d seconds; goodbye.\r\n' "$deadline"
  echo "$me: $peer cut off: no login within $deadline seconds" >&2
fi
rm -f "$work/admitted.$line"
ACCEPT

# What krm-login runs once it has admitted a caller: the door, after marking the line.
serve_script door work krm <<'DOOR'
: >"$work/admitted.${KRM_LINE:-0}"
exec "$krm" "$@"
DOOR

serve_visit_script game krm login minutes filter utf8 idle register work <<'VISIT'
cd "$game" || exit 1
export KRM_LINE=$1
# The character set of this caller: telnetd exports the terminal type the client reported as
# TERM ("network" when it reported none); a type that says neither leaves it to -u.
case ${TERM,,} in
  syncterm* | netrunner* | ansi | ansi-bbs | ansi.sys | pcansi*) utf8=0 ;;
  xterm* | linux* | screen* | tmux* | rxvt* | putty* | alacritty* | kitty* | foot* | wezterm* | \
    konsole* | gnome* | vte*) utf8=1 ;;
esac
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
  command=("$login" --dir "$game" --krm "$work/door" --width "$cols" --minutes "$minutes"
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
  command=("$work/door" "$account" "$cols" "$minutes" "$terminal" "${words[@]:0:3}")
fi

# telnetd closes the connection as soon as this script ends and drops what it has not relayed
# yet: the door's last lines get a moment to go out.
if [ "$utf8" = 1 ]; then
  "${command[@]}" | "$filter"
  code=${PIPESTATUS[0]}
else
  "${command[@]}"
  code=$?
fi
sleep 0.5
exit "$code"
VISIT

echo "$me: serving $game on $address port $port (telnet $address $port, $visits visits at once);" \
  "Ctrl-C stops"
family=TCP4 bind=$address
if [[ $address == *:* ]]; then family=TCP6 bind="[$address]"; fi
serve_run socat "$family-LISTEN:$port,bind=$bind,reuseaddr,fork" "EXEC:$work/accept,nofork"

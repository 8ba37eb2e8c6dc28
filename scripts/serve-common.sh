# Shared by krm-telnet-serve and krm-web-serve (sourced, not run; me names the calling command,
# self its resolved path): the game directory, the programs, the minutes of a visit. Installed
# in share/krm/.

serve_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
serve_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# game_directory ARG: sets game to the absolute path of a directory that holds a game.
game_directory() {
  case $1 in
    /*) game=$1 ;;
    *) game=./$1 ;;  # neither an option of cd nor looked up in CDPATH
  esac
  game=$(cd "$game" && pwd) || { echo "$me: no game directory $1" >&2; exit 1; }
  [ -f "$game/players.tnk" ] || { echo "$me: $game holds no game; run krm-newgame first" >&2; exit 1; }
  # The servers run as the game directory's owner: root's visits would leave that user files
  # it cannot use.
  local owner
  owner=$(stat -c %U "$game")
  if [ "$(id -u)" = 0 ] && [ "$(stat -c %u "$game")" != 0 ]; then
    echo "$me: $game belongs to $owner; run $me as that user (sudo -u $owner $me ...)" >&2
    exit 1
  fi
}

# program NAME VARIABLE: the absolute path of a program, from the environment variable, else
# beside the server's command (bin/ of an install), the source tree's build/, bin/ of the
# prefix these scripts are installed in (share/krm/), and last the PATH.
program() {
  local name=$1 variable=$2 found="${!2:-}" path
  if [ -z "$found" ]; then
    for path in "${self%/*}/$name" "$serve_root/build/src/$name" \
      "$serve_root/build/tools/$name" "$serve_here/../../bin/$name"; do
      [ -f "$path" ] && [ -x "$path" ] && found=$path && break
    done
  fi
  if [ -z "$found" ]; then
    found=$(command -v "$name" 2>/dev/null || true)
  fi
  [ -n "$found" ] || { echo "$me: $name not found (set $variable)" >&2; exit 1; }
  readlink -f "$found"
}

# port_number TEXT: the port, 1 to 65535, as a plain number; fails for anything else. Digits
# are checked before any arithmetic, which wraps round beyond 64 bits.
port_number() {
  [[ $1 =~ ^0*([0-9]{1,5})$ ]] || return 1
  local port=$((10#${BASH_REMATCH[1]}))
  ((port >= 1 && port <= 65535)) || return 1
  echo "$port"
}

# minutes_valid TEXT: minutes as the door's command line takes them, digits and a fraction.
minutes_valid() {
  [[ $1 =~ ^[0-9]+([.][0-9]+)?$ ]]
}

# capped_minutes M: the minutes as the door reads them; more than 32767 gives 32767 (one
# beyond a double's range would read as 0).
capped_minutes() {
  awk -v t="$1" 'BEGIN { m = t + 0; if (m > 32767) m = 32767; printf "%.2f", m }'
}

# serve_work_dir KIND: makes work, a private directory (path without blanks or commas) for the
# visit script, removed with the server when the script ends; Ctrl-C and SIGTERM end it.
serve_work_dir() {
  work=$(mktemp -d "/tmp/krm-$1.XXXXXX")
  server=""
  trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
  trap 'exit 0' INT TERM
}

# serve_run COMMAND...: runs the server until it ends or the script is stopped; its status.
serve_run() {
  local status=0
  "$@" &
  server=$!
  wait "$server" || status=$?
  server=""
  exit "$status"
}

# serve_checks: the port, the minutes and the idle minutes as both servers take them; usage
# for a bad one. Sets port to the plain number.
serve_checks() {
  port=$(port_number "$port") || usage
  minutes_valid "$minutes" && [[ $idle =~ ^[0-9]{1,4}([.][0-9]+)?$ ]] || usage
}

# serve_script FILE NAME...: writes $work/FILE, a script that sets the named variables to
# their values here and then runs the body read from standard input.
serve_script() {
  local file=$1 name line=""
  shift
  for name in "$@"; do line+="${line:+ }$name=$(printf '%q' "${!name}")"; done
  { echo '#!/usr/bin/env bash'; echo "$line"; cat; } >"$work/$file"
  chmod 755 "$work/$file"
}

# serve_visit_script NAME...: the script run for each visit, $work/visit.
serve_visit_script() {
  serve_script visit "$@"
}

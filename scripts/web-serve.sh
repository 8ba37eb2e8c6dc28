#!/usr/bin/env bash
# Serves the KRM door on a web page without a BBS: one login and one visit per connection.
#
#   scripts/web-serve.sh [-p PORT] [-a ADDRESS] [-o ORIGINS] [-c VISITS] [-m MINUTES]
#                        [-i MINUTES] [-r] [-s CERT -k KEY] GAMEDIR
#
#   -p PORT     the port (default 8080)
#   -a ADDRESS  the address to listen on (default 127.0.0.1, loopback only; [::1] for IPv6)
#   -o ORIGINS  public origins of a proxy in front, [http[s]://]host[:port][,...], whose
#               pages may open a visit besides this server's own (its address, localhost)
#   -c VISITS   visits at once (default 10); a connection beyond them is refused
#   -m MINUTES  the time each caller gets (default 60; more than 32767 gives 32767)
#   -i MINUTES  how long a prompt waits for a key (default 5; 0: no limit)
#   -r          callers may register new commanders (off by default)
#   -s CERT -k KEY  serve HTTPS and WSS with this certificate and key (PEM files)
#   GAMEDIR     a game made with krm-newgame; its commanders are kept by krm-sysop accounts
#
# Then open http://127.0.0.1:8080/ in a browser.
#
# Debian's websocketd serves the page's files (share/krm/web, or web/ of the source tree) and
# runs, for each WebSocket, krm-login and then krm in GAMEDIR as the commander it admits. The
# door's bytes go to the page as they come (websocketd's binary mode); the page decodes code
# page 437 and shows the ANSI colours, and tells the visit its width (?cols=N, 80 to 255).
# Closing the tab is a hang-up: the visit ends and is saved as after a dropped line.
#
# krm and krm-login are taken from KRM_BIN and KRM_LOGIN_BIN, the PATH, or the build/ tree;
# the page from KRM_WEB_DIR. Stop the server with Ctrl-C or SIGTERM.
set -euo pipefail

me=web-serve.sh
usage() {
  sed -n '4,17s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

port=8080 address=127.0.0.1 origins="" visits=10 minutes=60 idle=5 register=0 cert="" key=""
while getopts "p:a:o:c:m:i:rs:k:h" opt; do
  case $opt in
    p) port=$OPTARG ;;
    a) address=$OPTARG ;;
    o) origins=$OPTARG ;;
    c) visits=$OPTARG ;;
    m) minutes=$OPTARG ;;
    i) idle=$OPTARG ;;
    r) register=1 ;;
    s) cert=$OPTARG ;;
    k) key=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] && [ -n "$1" ] || usage
. "$(dirname "$0")/serve-common.sh"
serve_checks
[[ $visits =~ ^0*([0-9]{1,4})$ ]] && visits=$((10#${BASH_REMATCH[1]})) && [ "$visits" -ge 1 ] ||
  usage
[[ $address =~ ^(\[[0-9a-fA-F:]{2,45}\]|[0-9.]{7,15}|localhost)$ ]] ||
  { echo "$me: -a wants an IP address (IPv6 in brackets)" >&2; exit 2; }
# Each origin of -o is [SCHEME://]HOST[:PORT]: a name or address, an IPv6 one in brackets.
if [ -n "$origins" ]; then
  [ ${#origins} -le 1000 ] || { echo "$me: -o takes 1000 characters at most" >&2; exit 2; }
  IFS=, read -r -a entries <<<"$origins,"
  for entry in "${entries[@]}"; do
    [[ $entry =~ ^(https?://)?([A-Za-z0-9.-]{1,253}|\[[0-9a-fA-F:]{2,45}\])(:[0-9]{1,5})?$ ]] ||
      { echo "$me: -o wants [http[s]://]host[:port][,...], not \"$entry\"" >&2; exit 2; }
  done
fi
if [ -n "$cert$key" ]; then
  [ -n "$cert" ] && [ -n "$key" ] || { echo "$me: -s and -k go together" >&2; exit 2; }
  [ -r "$cert" ] && [ -r "$key" ] || { echo "$me: cannot read $cert or $key" >&2; exit 1; }
fi
minutes=$(capped_minutes "$minutes")
game_directory "$1"
krm=$(program krm KRM_BIN)
login=$(program krm-login KRM_LOGIN_BIN)
page=${KRM_WEB_DIR:-}
if [ -z "$page" ]; then
  for candidate in "$serve_here/web" "$serve_root/web"; do
    [ -f "$candidate/index.html" ] && page=$candidate && break
  done
fi
[ -n "$page" ] && [ -f "$page/index.html" ] || { echo "$me: the page is not found (set KRM_WEB_DIR)" >&2; exit 1; }
command -v websocketd >/dev/null 2>&1 || { echo "$me: websocketd is missing; run scripts/setup.sh" >&2; exit 1; }

# The visit script carries its settings itself: websocketd passes it only PATH and the
# request's CGI variables, of which it reads QUERY_STRING.
serve_work_dir web
serve_visit_script game krm login minutes idle register <<'VISIT'
# The width the page asks for, 80 to 255 columns; anything else gives 80.
cols=80
if [[ ${QUERY_STRING:-} =~ (^|&)cols=0*([0-9]{1,3})(&|$) ]]; then
  cols=$((10#${BASH_REMATCH[2]}))
  ((cols >= 80 && cols <= 255)) || cols=80
fi
command=("$login" --dir "$game" --krm "$krm" --width "$cols" --minutes "$minutes"
  --terminal ansi --idle-minutes "$idle")
[ "$register" = 0 ] || command+=(--register)
exec "${command[@]}"
VISIT

scheme=http
[ -z "$cert" ] || scheme=https
# The pages that may open the WebSocket: those this server serves, at its own address and as
# localhost (for an address of every interface, the loopback ones), and the proxy origins of
# -o. The Host header plays no part: a rebound name sends a Host of its own.
accepted="$scheme://$address:$port,$scheme://localhost:$port"
case $address in
  0.0.0.0 | "[::]") accepted+=",$scheme://127.0.0.1:$port,$scheme://[::1]:$port" ;;
esac
[ -z "$origins" ] || accepted+=",$origins"
options=(--port="$port" --address="$address" --staticdir="$page" --binary --maxforks="$visits"
  --origin="$accepted")
[ -z "$cert" ] || options+=(--ssl --sslcert="$cert" --sslkey="$key")
echo "$me: serving $game at $scheme://$address:$port/ ($visits visits at once); Ctrl-C stops"
echo "$me: pages from ${accepted//,/, } may open a visit"
serve_run websocketd "${options[@]}" "$work/visit"

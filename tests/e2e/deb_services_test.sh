#!/usr/bin/env bash
# The package's systemd units, installed with apt in a scratch root (a copy of this machine):
# systemd-analyze verify accepts each of them; krm-newgame run as root without a directory
# makes /var/games/krm/default for the user krm; and each service's ExecStart, run as the unit
# would (as krm, with /etc/krm/default.conf, in the game directory, with the system read-only
# but the game), serves a visit: a commander logs in over telnet and plays, another registers
# and plays on the web page in Chromium, and the maintenance runs. Every file of the game is
# krm's afterwards. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/scratch_root.sh"
own_mount_namespace "$0" "$@"

need_env KRM_BUILD_DIR KRM_SOURCE_DIR KRM_SYSOP_BIN KRM_CP437_BIN
need_tool systemd-analyze
need_tool setpriv
need_tool socat
[ -x /usr/sbin/telnetd ] || skip "telnetd is not installed (scripts/setup.sh installs it)"
need_tool websocketd
need_tool node
chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || skip "chromium is not installed (scripts/setup.sh installs it)"
[ -f "$KRM_SOURCE_DIR/web/node_modules/playwright-core/package.json" ] ||
  skip "playwright-core is not installed (scripts/setup.sh runs npm ci in web/)"

work=$(mktemp -d)
units=()
cleanup() {
  local pid
  for pid in "${units[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  scratch_root_remove
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

build_package "$work"
scratch_root "$work/scratch"
cp "$deb" "$root/tmp/"
in_root apt-get install -y -q "/tmp/${deb##*/}" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "apt-get install of the package failed"; }
game=/var/games/krm/default

# Each unit, for the game of /etc/krm/default.conf.
for unit in krm-web@default.service krm-telnet@default.service krm-maint@default.service \
  krm-maint@default.timer; do
  in_root systemd-analyze verify --man=no "$unit" >"$work/verify.out" 2>&1 ||
    fail "systemd-analyze verify $unit: $(cat "$work/verify.out")"
  [ ! -s "$work/verify.out" ] || fail "systemd-analyze verify $unit said: $(cat "$work/verify.out")"
done

# The game, by root without a directory: the user krm's, in /var/games/krm. A game whose full
# menu opens for one commander, so that the web page's visit can show the local map.
in_root krm-newgame >"$work/newgame.log" 2>&1 || { cat "$work/newgame.log" >&2; fail "krm-newgame"; }
grep -qF "the game in $game is ready for callers." "$work/newgame.log" ||
  fail "krm-newgame said: $(cat "$work/newgame.log")"
owner=$(in_root stat -c %U:%G "$game")
[ "$owner" = krm:krm ] || fail "the game is $owner's"
sed -i '2s/^2{/1{/' "$root$game/tankcfg.cfg"
in_root krm-newgame >"$work/newgame.log" 2>&1 || { cat "$work/newgame.log" >&2; fail "krm-newgame again"; }

# The sysop's ports, and registration on the web page, in the game's options.
web_port=$(free_port)
telnet_port=$(free_port)
sed -i -e "s/^KRM_WEB_OPTIONS=.*/KRM_WEB_OPTIONS=-p $web_port -a 127.0.0.1 -r -m 20/" \
  -e "s/^KRM_TELNET_OPTIONS=.*/KRM_TELNET_OPTIONS=-p $telnet_port -a 127.0.0.1/" \
  "$root/etc/krm/default.conf"

listening() {  # PORT LOG: waits until the unit listens on PORT
  local i
  for ((i = 0; i < 100; i++)); do
    port_listening "$1" && return 0
    kill -0 "${units[-1]}" 2>/dev/null || fail "the unit ended: $(cat "$2")"
    sleep 0.1
  done
  fail "nothing listens on port $1: $(cat "$2")"
}

# The web page: a caller registers, joins in slot 1, orders and quits (web_play.mjs).
start_unit /lib/systemd/system/krm-web@.service default "$work/web.log"
units+=("$unit_pid")
listening "$web_port" "$work/web.log"
CHROMIUM=$chromium KRM_SYSOP_BIN=$KRM_SYSOP_BIN KRM_CP437_BIN=$KRM_CP437_BIN \
  KRM_SOURCE_DIR=$KRM_SOURCE_DIR node "$here/web_play.mjs" "http://127.0.0.1:$web_port/" \
  "$root$game" "$work/web-play.png" || { cat "$work/web.log" >&2; fail "no visit through krm-web@default"; }

# Telnet: a commander whom root adds to the login joins and plays a visit.
echo 'secret 99' | in_root krm-sysop -d "$game" accounts add "Wire Runner" >/dev/null ||
  fail "accounts add"
start_unit /lib/systemd/system/krm-telnet@.service default "$work/telnet.log"
units+=("$unit_pid")
listening "$telnet_port" "$work/telnet.log"
node "$here/telnet_client.mjs" "$telnet_port" "$work/telnet.screen" --ttype xterm \
  'expect:Commander name >' 'send:Wire Runner\r' 'expect:Password >' 'send:secret 99\r' \
  'expect:Welcome, commander' 'expect:[PAUSE]' 'send: ' 'expect:enter the game? (Y/N)' send:Y \
  "expect:Enter your commander's name >" 'send:Netrunner\r' menu send:Q 'expect:Are you sure? (Y/N)' send:Y \
  'expect:+++ Saving +++' closed ||
  { cat "$work/telnet.log" >&2; fail "no visit through krm-telnet@default"; }
grep -qF '"Wire_Runner": visit end: quit' "$root$game/krm.log" ||
  fail "the telnet visit is not in krm.log: $(tail -5 "$root$game/krm.log")"

# The maintenance, once, as its timer would start it.
start_unit /lib/systemd/system/krm-maint@.service default "$work/maint.log"
status=0
wait "$unit_pid" || status=$?
[ "$status" = 0 ] || fail "krm-maint@default ended with $status: $(cat "$work/maint.log")"

# Everything the services and root's tools made in the game is krm's.
others=$(in_root find "$game" ! -user krm -printf '%P %u\n')
[ -z "$others" ] || fail "files of the game that are not krm's: $others"
echo "PASS: systemd-analyze verify of 4 units; a telnet visit, a web visit and maint as krm"

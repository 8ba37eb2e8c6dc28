#!/usr/bin/env bash
# The package's life on a sysop's machine, in a scratch root (a copy of this machine): apt
# installs it (the system user krm, /var/games/krm, nothing enabled); a game with a login
# account, a computer commander, an edited /etc/krm/default.conf, a copy for a second game and
# an enabled unit are set up; an upgrade over itself keeps every one of them and cuts off
# neither a visit under way nor a running server; a removal keeps the games, /etc/krm and the
# user, and an install after it finds them again; a purge says that it removes the games and
# then removes them and /etc/krm. Where systemd would run, the upgrade only reloads the units
# and the removal stops the running ones. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/scratch_root.sh"
own_mount_namespace "$0" "$@"

need_env KRM_BUILD_DIR KRM_SOURCE_DIR
need_tool tmux
need_tool setpriv
need_tool socat
[ -x /usr/sbin/telnetd ] || skip "telnetd is not installed (scripts/setup.sh installs it)"
need_tool node

work=$(mktemp -d)
TMUX_SOCKET=krm-deb-$$
server=""
cleanup() {
  tm kill-server 2>/dev/null || true
  if [ -n "$server" ]; then
    kill -TERM -- "-$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  scratch_root_remove
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

build_package "$work"
scratch_root "$work/scratch"
package=/tmp/${deb##*/}
cp "$deb" "$root$package"
game=/var/games/krm/default
conf=/etc/krm/default.conf
link=/etc/systemd/system/multi-user.target.wants/krm-web@default.service

# root_has TEST PATH...: each PATH (of the scratch root) passes test TEST, e.g. -f or -L.
root_has() {
  local test=$1 path
  shift
  for path in "$@"; do
    test "$test" "$root$path" || fail "after $step: $path does not pass test $test"
  done
}
root_lacks() {
  local path
  for path in "$@"; do
    [ ! -e "$root$path" ] && [ ! -L "$root$path" ] || fail "after $step: $path is still there"
  done
}

# Install, as the README has it.
step="the install"
in_root apt-get install -y -q "$package" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "apt-get install failed"; }
entry=$(in_root getent passwd krm) || fail "no user krm after the install"
IFS=: read -r _ _ uid gid _ home shell <<<"$entry"
((uid < 1000)) || fail "krm is not a system user (uid $uid)"
[ "$(in_root getent group krm | cut -d: -f3)" = "$gid" ] || fail "krm's group is not krm"
[ "$home" = /var/games/krm ] && [ "$shell" = /usr/sbin/nologin ] ||
  fail "krm's home $home and shell $shell"
[ "$(in_root stat -c %U:%G /var/games/krm)" = krm:krm ] || fail "/var/games/krm is not krm's"
root_has -f "$conf" /etc/logrotate.d/krm /lib/systemd/system/krm-web@.service
if ls "$root"/etc/systemd/system/*/krm-* >/dev/null 2>&1; then
  fail "the install enabled a unit: $(ls "$root"/etc/systemd/system/*/krm-*)"
fi

# A game with a commander of the login, a computer commander, the sysop's edits and a unit
# enabled as the README says.
in_root krm-newgame >"$work/newgame.log" 2>&1 || { cat "$work/newgame.log" >&2; fail "krm-newgame"; }
echo 'secret 99' | in_root krm-sysop -d "$game" accounts add "Wire Runner" >/dev/null ||
  fail "accounts add"
in_root krm-sysop -d "$game" robots add 1 >/dev/null || fail "robots add"
sed -i 's/^KRM_WEB_OPTIONS=.*/KRM_WEB_OPTIONS=-p 8123 -a 127.0.0.1 -r/' "$root$conf"
echo '# the sysop was here' >>"$root$conf"
sed 's/8123/8124/' "$root$conf" >"$root/etc/krm/second.conf"
in_root systemctl enable krm-web@default.service >"$work/enable.log" 2>&1 ||
  { cat "$work/enable.log" >&2; fail "systemctl enable krm-web@default"; }
root_has -L "$link"
cp "$root/etc/krm/second.conf" "$work/second.before"

# A visit under way (from a BBS, as krm) and a running telnet server.
tm new-session -d -s visit -x 100 -y 50 \
  "chroot '$root' setpriv --reuid=krm --regid=krm --init-groups env -i -C '$game' TERM=xterm \
   /usr/bin/krm 7 80 60 ansi Busy Caller; echo visit ended \$?; sleep 600"
pane=visit:0.0
wait_for "$pane" '[PAUSE]'
tm send-keys -t "$pane" Space
wait_for "$pane" 'Are you sure you want to enter the game? (Y/N)'
tm send-keys -t "$pane" Y
wait_for "$pane" "Enter your commander's name >"
tm send-keys -t "$pane" Stayer Enter
until_menu "$pane"
port=$(free_port)
sed -i "s/^KRM_TELNET_OPTIONS=.*/KRM_TELNET_OPTIONS=-p $port -a 127.0.0.1/" "$root$conf"
cp "$root$conf" "$work/conf.before"
start_unit /lib/systemd/system/krm-telnet@.service default "$work/telnet.log"
server=$unit_pid
for ((i = 0; i < 100; i++)); do
  port_listening "$port" && break
  sleep 0.1
done
port_listening "$port" || fail "the telnet server does not listen: $(cat "$work/telnet.log")"
(cd "$root$game" && md5sum -- *.tnk) >"$work/state.before"
in_root krm-sysop -d "$game" accounts list >"$work/accounts.before" || fail "accounts list"
in_root krm-sysop -d "$game" robots list >"$work/robots.before" || fail "robots list"

# From here on the scratch root looks as if systemd ran it with the web unit active: a
# systemctl of the test's own (first on the PATH) writes down what the package asks of it.
mkdir -p "$root/run/systemd/system"
cat >"$root/usr/local/sbin/systemctl" <<'STUB'
#!/bin/sh
echo "$*" >>/tmp/systemctl.calls
case "$*" in
  --version*) echo 'systemd 252 (252)' ;;
  *list-units*user@*) ;;
  *list-units*) echo 'krm-web@default.service loaded active running KRM web page of the game default' ;;
esac
exit 0
STUB
chmod 755 "$root/usr/local/sbin/systemctl"
# A container's policy-rc.d that forbids every service action is not there on such a machine.
rm -f "$root/usr/sbin/policy-rc.d"

# The upgrade over itself.
step="the upgrade"
in_root dpkg -i "$package" </dev/null >"$work/upgrade.log" 2>&1 ||
  { cat "$work/upgrade.log" >&2; fail "dpkg -i over the installed package failed"; }
[ "$(in_root getent passwd krm)" = "$entry" ] || fail "the upgrade changed the user krm"
cmp -s "$work/conf.before" "$root$conf" || fail "the upgrade changed the edited $conf"
cmp -s "$work/second.before" "$root/etc/krm/second.conf" || fail "the upgrade changed second.conf"
root_has -L "$link"
in_root krm-sysop -d "$game" accounts list | cmp -s - "$work/accounts.before" ||
  fail "the upgrade changed the accounts"
in_root krm-sysop -d "$game" robots list | cmp -s - "$work/robots.before" ||
  fail "the upgrade changed the computer commanders"
(cd "$root$game" && md5sum -c --quiet "$work/state.before") || fail "the upgrade changed the game"
kill -0 "$server" 2>/dev/null || fail "the upgrade stopped the telnet server"
# It asked systemd to reload the units, stopped and restarted nothing, and named the running one.
if grep -vE '^(--system daemon-reload|list-units .*)$' "$root/tmp/systemctl.calls"; then
  fail "the upgrade asked systemctl for more than a reload and a list (above)"
fi
grep -qx -- '--system daemon-reload' "$root/tmp/systemctl.calls" || fail "the upgrade reloaded no units"
grep -qF 'krm: krm-web@default.service run on with the old version' "$work/upgrade.log" ||
  fail "the upgrade did not name the running unit: $(cat "$work/upgrade.log")"
rm -f "$root/tmp/systemctl.calls"
node "$here/telnet_client.mjs" "$port" "$work/after.screen" --ttype xterm \
  'expect:Commander name >' 'send:Wire Runner\r' 'expect:Password >' 'send:secret 99\r' \
  'expect:Welcome, commander' ||
  fail "the telnet server does not log in Wire Runner after the upgrade"
# The visit under way goes on and saves.
screen_text "$pane" | grep -qF 'visit ended' && fail "the upgrade ended the visit"
tm send-keys -t "$pane" Q
wait_for "$pane" 'Are you sure? (Y/N)'
tm send-keys -t "$pane" Y
wait_for "$pane" 'visit ended 0'
grep -qF '"Busy_Caller": visit end: quit' "$root$game/krm.log" ||
  fail "the visit under the upgrade did not end with its quit: $(tail -3 "$root$game/krm.log")"
kill -TERM -- "-$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
server=""

# Removal keeps the games, /etc/krm and the user; an install after it finds them again.
step="the removal"
in_root dpkg -r krm >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r"; }
root_lacks /usr/bin/krm /lib/systemd/system/krm-web@.service
grep -qx 'stop krm-web@default.service' "$root/tmp/systemctl.calls" ||
  fail "the removal did not stop the running unit: $(cat "$root/tmp/systemctl.calls")"
root_has -f "$game/players.tnk" "$game/accounts.krm" "$game/robots.cfg" "$game/krm.log" \
  "$conf" /etc/krm/second.conf
root_has -L "$link"
[ "$(in_root getent passwd krm)" = "$entry" ] || fail "the removal changed the user krm"
step="an install after the removal"
in_root dpkg -i "$package" </dev/null >"$work/again.log" 2>&1 ||
  { cat "$work/again.log" >&2; fail "dpkg -i after the removal failed"; }
[ "$(in_root getent passwd krm)" = "$entry" ] || fail "the install after the removal changed krm"
in_root krm-sysop -d "$game" accounts list | grep -qF 'Wire Runner' ||
  fail "the install after the removal lost the account"
cmp -s "$work/second.before" "$root/etc/krm/second.conf" || fail "second.conf changed"
grep -qF '# the sysop was here' "$root$conf" || fail "the install after the removal lost the edit"

# Purge says what it removes, then removes it; the user stays.
step="the purge"
in_root dpkg --purge krm >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg --purge"; }
grep -qxF 'krm: purge: removing the games in /var/games/krm (default) and /etc/krm' \
  "$work/purge.log" || fail "the purge did not say what it removes: $(cat "$work/purge.log")"
root_lacks /var/games/krm /etc/krm /etc/logrotate.d/krm "$link" /usr/bin/krm
in_root getent passwd krm >/dev/null || fail "the purge removed the user krm"
echo "PASS: install, upgrade over itself under a visit and a server, remove, install, purge"

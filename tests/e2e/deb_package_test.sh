#!/usr/bin/env bash
# The Debian package as a sysop gets it: cpack -G DEB in the build directory makes it, its
# contents and dependencies are what they should be, and the programs of an unpacked copy
# set up a game, check it, show its standings, the servers answer --help and run the login
# beside them, and every command has a manual page that man
# renders without a warning.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

need_env KRM_BUILD_DIR KRM_SOURCE_DIR
need_tool cpack
need_tool dpkg-deb
need_tool dpkg-shlibdeps
need_tool file
need_tool man

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$KRM_BUILD_DIR" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/pkg/krm_*.deb)
[ -f "${debs[0]}" ] || fail "no krm_*.deb in $work/pkg"
deb=${debs[0]}

# Contents.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's#^\./#/#' >"$work/contents"
commands=(krm krm-init krm-newgame krm-door krm-cp437 krm-sysop krm-login krm-telnet-serve
  krm-web-serve)
expected=(/usr/share/krm/tankcfg.cfg /usr/share/krm/credits.tnk /usr/share/krm/opening.tnk
  /usr/share/krm/Instruct.tnk /usr/share/doc/krm/README.md /usr/share/doc/krm/LICENSE
  /usr/share/krm/web-serve.sh /usr/share/krm/telnet-serve.sh /usr/share/krm/serve-common.sh
  /usr/share/krm/web/index.html
  /usr/share/krm/web/vendor/xterm.js /usr/share/krm/web/vendor/LICENSE.xterm)
for c in "${commands[@]}"; do expected+=("/usr/bin/$c" "/usr/share/man/man6/$c.6"); done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
# Every program has its page, and the package holds nothing outside /usr.
for program in $(grep '^/usr/bin/.' "$work/contents"); do
  grep -qxF "/usr/share/man/man6/$(basename "$program").6" "$work/contents" ||
    fail "no manual page for $program"
done
if grep -v '^/usr/' "$work/contents" | grep -q .; then fail "files outside /usr"; fi
grep -q 'MIT License' <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/krm/LICENSE) ||
  fail "LICENSE is not the MIT licence"

# Control fields.
[ "$(dpkg-deb -f "$deb" Package)" = krm ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libc6 libstdc++6 bash; do
  [[ $depends == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"

# The programs of an unpacked copy.
root=$work/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
out=$("$bin/krm" 2>&1) || fail "krm without parameters failed"
[[ $out == *"Missing parameter!"* ]] || fail "krm said: $out"
"$bin/krm-newgame" "$work/game" >"$work/newgame.log" 2>&1 ||
  { cat "$work/newgame.log" >&2; fail "krm-newgame of the package failed"; }
grep -q 'ready for callers' "$work/newgame.log" || fail "krm-newgame did not finish"
"$bin/krm-sysop" -d "$work/game" check >"$work/check.out" ||
  { cat "$work/check.out" >&2; fail "check of a new game found something"; }
[ ! -s "$work/check.out" ] || fail "check printed: $(cat "$work/check.out")"
"$bin/krm-sysop" -d "$work/game" scores >"$work/scores.asc" || fail "scores failed"
grep -q 'No commander has joined yet.' "$work/scores.asc" || fail "scores: $(cat "$work/scores.asc")"
"$bin/krm-sysop" -d "$work/game" settings | grep -q '^   2  minPlayers  *2$' ||
  fail "settings does not show minPlayers 2"
for sub in scores list show check settings; do
  "$bin/krm-sysop" "$sub" --help >/dev/null || fail "krm-sysop $sub --help"
done
[ "$(printf '\262' | "$bin/krm-cp437")" = "▓" ] || fail "krm-cp437 of the package"
# The servers answer --help, also through their old names in share/krm.
for server in krm-telnet-serve krm-web-serve; do
  "$bin/$server" --help >"$work/help.out" 2>&1 || fail "$server --help: $(cat "$work/help.out")"
  grep -q "^  $server \[-p PORT\]" "$work/help.out" || fail "$server --help: $(cat "$work/help.out")"
  old=$root/usr/share/krm/${server#krm-}.sh
  "$old" --help 2>&1 | grep -q "^  $server \[-p PORT\]" || fail "$old --help"
done
set +e
"$bin/krm-door" >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || fail "krm-door without arguments gave $status, not 2"

# The installed server runs the login beside it, not another one earlier on the PATH.
if command -v socat >/dev/null && [ -x /usr/sbin/telnetd ] && command -v node >/dev/null; then
  mkdir -p "$work/decoy"
  printf '#!/bin/sh\necho a decoy login\n' >"$work/decoy/krm-login"
  cp "$work/decoy/krm-login" "$work/decoy/krm"
  chmod 755 "$work/decoy/krm-login" "$work/decoy/krm"
  port=$(free_port)
  env -u KRM_BIN -u KRM_LOGIN_BIN -u KRM_CP437_BIN PATH="$work/decoy:$PATH" \
    "$bin/krm-telnet-serve" -p "$port" "$work/game" >"$work/serve.log" 2>&1 &
  served=$!
  for ((i = 0; i < 100; i++)); do
    port_listening "$port" && break
    sleep 0.1
  done
  status=0
  node "$here/telnet_client.mjs" "$port" "$work/called" --ttype ansi 'expect:Commander name >' ||
    status=$?
  kill "$served"
  wait "$served" 2>/dev/null || true
  [ "$status" = 0 ] || fail "the installed telnet server ran $(cat "$work/called")"
else
  echo "note: socat, telnetd or node is missing: the installed server is not started"
fi

# Every page renders without a warning.
for c in "${commands[@]}"; do
  page=$root/usr/share/man/man6/$c.6
  MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$page" >"$work/man.out" 2>"$work/man.err" ||
    fail "man -l $c.6 failed: $(cat "$work/man.err")"
  [ ! -s "$work/man.err" ] || fail "man -l $c.6 warned: $(cat "$work/man.err")"
  grep -q "$c" "$work/man.out" || fail "$c.6 does not name $c"
done
echo "PASS: $(basename "$deb"), ${#commands[@]} programs and pages"

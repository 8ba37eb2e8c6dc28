#!/usr/bin/env bash
# Installs, through apt-get and only when missing, the tools that the play command, the
# telnet recipe and the end-to-end tests use. Safe to run again; run as root (or via sudo).
# With --check it installs nothing and only names what is missing.
#
#   tmux               drives the terminal tests
#   socat              listens on the loopback port of the telnet recipe
#   inetutils-telnetd  gives each telnet caller a pseudo-terminal (run by socat, not by inetd)
#   inetutils-telnet   the telnet client of the telnet test
#   man-db, groff-base render and check the manual pages
#   util-linux         flock, with which krm-newgame sees a running visit
#   dpkg-dev, file     cpack -G DEB: dpkg-shlibdeps finds the package's library dependencies
#   websocketd         serves the web page and its WebSocket (krm-web-serve)
#   chromium, nodejs, npm, curl  the web page's browser test; then npm ci in web/ installs
#                      the pinned playwright-core (and the page's parts) from package-lock.json
#   openssl            a self-signed certificate for the web test's TLS check
#
# The play command needs no translator package: the project builds its own code page 437
# filter (krm-cp437). Debian's luit 2 would also do, but on Debian 12 it replaces x11-utils.
set -euo pipefail

# command-or-file  package
wanted=(
  "tmux tmux"
  "socat socat"
  "/usr/sbin/telnetd inetutils-telnetd"
  "telnet inetutils-telnet"
  "man man-db"
  "nroff groff-base"
  "flock util-linux"
  "dpkg-shlibdeps dpkg-dev"
  "file file"
  "websocketd websocketd"
  "chromium chromium"
  "node nodejs"
  "npm npm"
  "curl curl"
  "openssl openssl"
)

# The browser test's driver, pinned in web/package-lock.json; the page itself uses the copies
# in web/vendor/, so neither the build nor the server needs npm.
npm_parts() {
  local web
  web="$(cd "$(dirname "$0")/.." && pwd)/web"
  [ -f "$web/node_modules/playwright-core/package.json" ] && return 0
  command -v npm >/dev/null 2>&1 || return 0
  echo "setup: npm ci in $web"
  (cd "$web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
}

. "$(dirname "$0")/missing-packages.sh"
missing_packages

# --check: only say what is missing (the tests that need it are then skipped).
if [ "${1:-}" = --check ]; then
  if [ ${#need[@]} -gt 0 ]; then
    echo "setup: missing ${need[*]}; the tests that need them are skipped." \
      "scripts/setup.sh (as root) installs them" >&2
  fi
  web="$(cd "$(dirname "$0")/.." && pwd)/web"
  [ -f "$web/node_modules/playwright-core/package.json" ] ||
    echo "setup: playwright-core is missing; the browser test is skipped (scripts/setup.sh runs npm ci in web/)" >&2
  exit 0
fi

if [ ${#need[@]} -eq 0 ]; then
  npm_parts
  echo "setup: everything is in place"
  exit 0
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

echo "setup: installing ${need[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq

# inetutils-telnetd pulls in inetd, whose package would start it and serve telnet on every
# interface. The recipe needs only the telnetd program, so keep any service from starting
# during the install and switch the inetd entry off afterwards.
guard=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  guard=/usr/sbin/policy-rc.d
  printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$guard" >/dev/null
  "${sudo[@]}" chmod 755 "$guard"
fi
status=0
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" || status=$?
[ -z "$guard" ] || "${sudo[@]}" rm -f "$guard"
if command -v update-inetd >/dev/null 2>&1 && [ -f /etc/inetd.conf ]; then
  "${sudo[@]}" update-inetd --disable telnet >/dev/null 2>&1 || true
fi
[ "$status" -ne 0 ] || npm_parts || status=$?
exit "$status"

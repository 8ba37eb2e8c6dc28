#!/usr/bin/env bash
# The web recipe: scripts/web-serve.sh on a free loopback port and the page in Debian's
# headless Chromium (web_play.mjs: register, join, order, local map, quit; a closed tab; a
# wrong password). Then the server's guards: a WebSocket from another origin is refused, and
# so is one beyond the cap of visits at once. The screenshot goes to KRM_WEB_SCREENSHOT
# (default: the work directory, removed afterwards).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

need_tool websocketd
need_tool node
need_tool curl
chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || skip "chromium is not installed (scripts/setup.sh installs it)"
need_env KRM_BIN KRM_INIT_BIN KRM_LOGIN_BIN KRM_SYSOP_BIN KRM_CP437_BIN KRM_SOURCE_DIR
[ -f "$KRM_SOURCE_DIR/web/node_modules/playwright-core/package.json" ] ||
  skip "playwright-core is not installed (scripts/setup.sh runs npm ci in web/)"
# The page's vendored terminal is the one pinned in web/package-lock.json.
bash "$KRM_SOURCE_DIR/scripts/web-vendor.sh" --check || fail "web/vendor/ is not the pinned version"

work=$(mktemp -d)
servers=()
cleanup() {
  local pid
  for pid in "${servers[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A game whose full menu opens for one commander, so that the local map can be shown.
mkdir -p "$work/game"
for f in tankcfg.cfg credits.tnk opening.tnk Instruct.tnk; do cp "$KRM_SOURCE_DIR/data/$f" "$work/game/"; done
sed -i '2s/^2{/1{/' "$work/game/tankcfg.cfg"
(cd "$work/game" && echo Y | "$KRM_INIT_BIN" >/dev/null) || fail "krm-init failed"

serve() {  # PORT LOG OPTIONS...: starts the server and waits for it to listen
  local port=$1 log=$2 i
  shift 2
  KRM_BIN=$KRM_BIN KRM_LOGIN_BIN=$KRM_LOGIN_BIN \
    bash "$KRM_SOURCE_DIR/scripts/web-serve.sh" -p "$port" "$@" "$work/game" >"$log" 2>&1 &
  servers+=($!)
  for ((i = 0; i < 100; i++)); do
    port_listening "$port" && return 0
    kill -0 "${servers[-1]}" 2>/dev/null || { cat "$log" >&2; fail "the server did not start"; }
    sleep 0.1
  done
  fail "nothing listens on port $port"
}

port=$(free_port)
serve "$port" "$work/server.log" -r -m 20
hex=$(printf '%04X' "$port")
awk -v p="$hex" '$2 == "0100007F:" p && $4 == "0A" { found = 1 } END { exit !found }' /proc/net/tcp ||
  fail "the server does not listen on 127.0.0.1 alone"

shot=${KRM_WEB_SCREENSHOT:-$work/web-play.png}
CHROMIUM=$chromium KRM_SYSOP_BIN=$KRM_SYSOP_BIN KRM_CP437_BIN=$KRM_CP437_BIN \
  KRM_SOURCE_DIR=$KRM_SOURCE_DIR node "$here/web_play.mjs" "http://127.0.0.1:$port/" \
  "$work/game" "$shot" || { cat "$work/server.log" >&2; fail "the browser test failed"; }
[ -s "$shot" ] || fail "no screenshot"

# upgrade PORT ORIGIN [HOST]: the HTTP status of a WebSocket handshake, with the Host header
# a browser sends for HOST (by default the address it connects to). An accepted one is cut
# after two seconds, by when the 101 has come.
upgrade() {
  curl -s -o /dev/null -w '%{http_code}' --max-time 2 --http1.1 \
    -H 'Connection: Upgrade' -H 'Upgrade: websocket' -H 'Sec-WebSocket-Version: 13' \
    -H 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==' -H "Origin: $2" \
    -H "Host: ${3:-127.0.0.1:$1}" "http://127.0.0.1:$1/visit" || true
}
code=$(upgrade "$port" "http://evil.example")
[ "$code" = 403 ] || fail "a WebSocket from another origin got $code, not 403"
# The origins the server really serves, and a DNS rebinding: a page of evil.example whose name
# now points at 127.0.0.1 sends Host and Origin alike, both naming evil.example.
while IFS='|' read -r origin host want what; do
  code=$(upgrade "$port" "$origin" "$host")
  [ "$code" = "$want" ] || fail "$what ($origin, Host $host) got $code, not $want"
done <<CASES
http://127.0.0.1:$port|127.0.0.1:$port|101|the page's own origin
http://localhost:$port|localhost:$port|101|the page loaded as localhost
http://evil.example:$port|evil.example:$port|403|a rebound name
http://evil.example|evil.example|403|a rebound name on port 80
https://127.0.0.1:$port|127.0.0.1:$port|403|the right host over the wrong scheme
http://127.0.0.1:$((port + 1))|127.0.0.1:$port|403|another port of this machine
CASES

# One visit at a time: while a caller sits at the login, a second connection is refused.
port2=$(free_port)
serve "$port2" "$work/server2.log" -c 1
curl -s -N --http1.1 --max-time 20 -o "$work/first" \
  -H 'Connection: Upgrade' -H 'Upgrade: websocket' -H 'Sec-WebSocket-Version: 13' \
  -H 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==' -H "Origin: http://127.0.0.1:$port2" \
  "http://127.0.0.1:$port2/visit" &
first=$!
for ((i = 0; i < 100; i++)); do
  grep -q 'Commander name' "$work/first" 2>/dev/null && break
  sleep 0.1
done
grep -q 'Commander name' "$work/first" || fail "the first connection got no login"
code=$(upgrade "$port2" "http://127.0.0.1:$port2")
kill "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true
[ "$code" = 429 ] || [ "$code" = 503 ] || fail "a connection beyond the cap got $code"
# A proxy's public origin, named with -o, is accepted besides the server's own; a rebound
# name still is not.
port4=$(free_port)
serve "$port4" "$work/server4.log" \
  -o https://krm.example.org,http://play.example.net:8000,any.example.net
while IFS='|' read -r origin host want what; do
  code=$(upgrade "$port4" "$origin" "$host")
  [ "$code" = "$want" ] || fail "$what ($origin, Host $host) got $code, not $want"
done <<CASES
https://krm.example.org|krm.example.org|101|the proxy's origin
http://play.example.net:8000|play.example.net:8000|101|a second proxy origin with its port
http://127.0.0.1:$port4|127.0.0.1:$port4|101|the server's own origin beside the proxy's
http://krm.example.org|krm.example.org|403|the proxy's host over plain http
http://play.example.net:8001|play.example.net:8001|403|the second proxy's host on another port
http://evil.example:$port4|evil.example:$port4|403|a rebound name
https://any.example.net:9443|any.example.net:9443|101|a proxy origin of any scheme and port
http://any.example.net|any.example.net|101|a proxy origin of any scheme and port
CASES
grep -qF 'https://krm.example.org' "$work/server4.log" || fail "the start line names no origins"

# TLS through websocketd's own options: the page and the WebSocket over https with a
# self-signed certificate, the origin still checked, and no plain http on that port.
if command -v openssl >/dev/null 2>&1; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 || fail "openssl made no certificate"
  port3=$(free_port)
  serve "$port3" "$work/server3.log" -s "$work/cert.pem" -k "$work/key.pem"
  curl -sk --max-time 10 "https://127.0.0.1:$port3/" | grep -q '<title>KRM tank combat</title>' ||
    fail "the page is not served over TLS"
  tls_upgrade() {  # ORIGIN: the HTTP status of a WebSocket handshake over TLS
    curl -sk -o /dev/null -w '%{http_code}' --max-time 3 --http1.1 \
      -H 'Connection: Upgrade' -H 'Upgrade: websocket' -H 'Sec-WebSocket-Version: 13' \
      -H 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==' -H "Origin: $1" \
      "https://127.0.0.1:$port3/visit" || true
  }
  code=$(tls_upgrade "https://127.0.0.1:$port3")
  [ "$code" = 101 ] || fail "a WebSocket over TLS from the page's origin got $code, not 101"
  code=$(tls_upgrade "https://evil.example")
  [ "$code" = 403 ] || fail "a WebSocket over TLS from another origin got $code, not 403"
  code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 "http://127.0.0.1:$port3/" || true)
  [ "$code" != 200 ] || fail "the TLS port also serves plain http"
else
  echo "note: openssl is missing, the TLS check is skipped (scripts/setup.sh installs it)"
fi

echo "PASS: the web page played, saved and refused as it should; the server kept its guards"

# Helpers of the shell tests that carry files between boards with Debian's binkd: one mailer
# tree and one binkd.cfg per board, all under the test's own directory, on loopback ports.
# Sourced after lib.sh, not run.
#
# A board's tree, ROOT/NAME/mail/:
#   binkd.cfg          the board's binkd configuration (below)
#   outbound/          BinkleyTerm-style outbound of zone 21 (domain "league"): NNNNnnnn.flo
#   inbound/           files of password-protected sessions (binkd's "inbound")
#   inbound-unsecure/  files of sessions without a password (binkd's "inbound-nonsecure")
#   temp/              partial files while they arrive
#   binkd.log          binkd's log (loglevel 4)
# binkd runs as the test's user, root included: every path it writes (log, pid file, busy
# flags, inbounds) is set in its configuration to the test's directory, nothing under /var.

BINKD=${BINKD:-/usr/sbin/binkd}
# A command prefix that runs binkd as another user (setpriv ...); empty: as the test's user.
BINKD_AS=()
declare -A BOARD_ADDR=() BOARD_PORT=() BOARD_PID=()
BINKD_ROOT=""

need_binkd() {
  [ -x "$BINKD" ] || skip "binkd is not installed at $BINKD (scripts/setup.sh installs it)"
}

# board_mail NAME: the board's mailer directory.
board_mail() { echo "$BINKD_ROOT/$1/mail"; }

# binkd_board NAME Z:N/F: a board's mailer tree and binkd.cfg on a free loopback port.
binkd_board() {
  local name=$1 addr=$2 mail port
  mail=$(board_mail "$name")
  mkdir -p "$mail"/{outbound,inbound,inbound-unsecure,temp}
  port=$(free_port)
  while [[ " ${BOARD_PORT[*]} " == *" $port "* ]]; do port=$(free_port); done
  BOARD_ADDR[$name]=$addr
  BOARD_PORT[$name]=$port
  cat >"$mail/binkd.cfg" <<EOF
# binkd for board $name ($addr), written by the test
domain league $mail/outbound ${addr%%:*}
address $addr@league
sysname "KRM test board $name"
sysop "Test Sysop"
location "loopback"
nodeinfo 115200,TCP,BINKP
listen 127.0.0.1:$port
bindaddr 127.0.0.1
log $mail/binkd.log
loglevel 4
conlog 0
pid-file $mail/binkd.pid
inbound $mail/inbound
inbound-nonsecure $mail/inbound-unsecure
temp-inbound $mail/temp
send-if-pwd
call-delay 1
rescan-delay 1
EOF
}

# binkd_link A B PASSWORD: A and B know each other, with the session password and the
# other's loopback address.
binkd_link() {
  local a=$1 b=$2 password=$3
  echo "node ${BOARD_ADDR[$b]}@league 127.0.0.1:${BOARD_PORT[$b]} $password" \
    >>"$(board_mail "$a")/binkd.cfg"
  echo "node ${BOARD_ADDR[$a]}@league 127.0.0.1:${BOARD_PORT[$a]} $password" \
    >>"$(board_mail "$b")/binkd.cfg"
}

# loopback_only PORT: whatever listens on PORT listens on 127.0.0.1 alone (IPv4 or IPv6).
loopback_only() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p="$hex" '$4 == "0A" && $2 ~ ":" p "$" && $2 != "0100007F:" p { bad = 1 }
    END { exit bad }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# binkd_start NAME [calls]: the board's binkd listens (server only; calls are the polls
# below), or with "calls" also calls by itself whoever its outbound holds mail for.
binkd_start() {
  local name=$1 mail i role=-s before
  [ "${2:-}" != calls ] || role=-q
  mail=$(board_mail "$name")
  before=0
  [ ! -f "$mail/binkd.log" ] || before=$(wc -l <"$mail/binkd.log")
  "${BINKD_AS[@]}" "$BINKD" -q "$role" "$mail/binkd.cfg" >>"$mail/binkd.out" 2>&1 &
  BOARD_PID[$name]=$!
  # Its own log says that it listens: another program on the port would not.
  for ((i = 0; i < 100; i++)); do
    if [ "$(tail -n "+$((before + 1))" "$mail/binkd.log" 2>/dev/null |
      grep -cF "listen on 127.0.0.1:${BOARD_PORT[$name]}")" != 0 ]; then
      loopback_only "${BOARD_PORT[$name]}" ||
        fail "binkd of board $name listens on more than the loopback address"
      return 0
    fi
    kill -0 "${BOARD_PID[$name]}" 2>/dev/null || break
    sleep 0.1
  done
  cat "$mail/binkd.out" "$mail/binkd.log" >&2 2>/dev/null || true
  fail "binkd of board $name does not listen on port ${BOARD_PORT[$name]}"
}

# binkd_stop NAME: ends the board's listening binkd (and waits for it).
binkd_stop() {
  local name=$1 pid=${BOARD_PID[$1]:-} i
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  BOARD_PID[$name]=""
  for ((i = 0; i < 50; i++)); do
    port_listening "${BOARD_PORT[$name]}" || return 0
    sleep 0.1
  done
  fail "binkd of board $name still listens after it was stopped"
}

binkd_stop_all() {
  local name
  for name in "${!BOARD_PID[@]}"; do binkd_stop "$name" || true; done
}

# binkd_poll FROM TO: FROM's binkd calls TO once, sends what waits for TO and takes what
# TO holds for FROM, then quits. binkd exits 0 even when the call fails; the files tell.
binkd_poll() {
  local from=$1 to=$2 mail
  mail=$(board_mail "$from")
  timeout 60 "${BINKD_AS[@]}" "$BINKD" -q -p -P "${BOARD_ADDR[$to]}@league" "$mail/binkd.cfg" \
    >>"$mail/binkd.out" 2>&1 || fail "binkd poll from $from to $to did not end"
}

# binkd_sent NAME...: waits until the named boards' outbounds hold nothing (no flow file,
# no busy flag): their running binkd has sent all.
binkd_sent() {
  local name i left
  for ((i = 0; i < 300; i++)); do
    left=""
    for name in "$@"; do
      left+=$(find "$(board_mail "$name")/outbound" -name '*.flo' -o -name '*.bsy' -o -name '*.csy')
    done
    [ -n "$left" ] || return 0
    sleep 0.1
  done
  fail "binkd did not send by itself: $left"
}

# flow_file FROM TO: the normal flow file in FROM's outbound for TO (net and node in hex).
flow_file() {
  local from=$1 addr=${BOARD_ADDR[$2]} net node
  net=${addr#*:}
  node=${net#*/}
  net=${net%/*}
  printf '%s/outbound/%04x%04x.flo\n' "$(board_mail "$from")" "$net" "$node"
}

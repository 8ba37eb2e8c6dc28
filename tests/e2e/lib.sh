# Shared helpers of the shell scenario tests: skipping, tmux panes, free loopback ports.
# Sourced, not run. A test exits 77 (CTest: skipped) when a tool it needs is missing.

skip() {
  echo "SKIP: $*"
  exit 77
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

need_tool() {
  command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (scripts/setup.sh installs it)"
}

need_env() {
  local name
  for name in "$@"; do
    [ -n "${!name:-}" ] || fail "$name is not set (the test runs under CTest)"
  done
}

# tmux on a private socket, so that the test never meets a user's own sessions.
tm() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

screen_text() { tm capture-pane -p -t "$1" 2>/dev/null || true; }

# wait_for PANE TEXT [SECONDS]: until the pane shows TEXT (a fixed string).
wait_for() {
  local pane=$1 text=$2 seconds=${3:-15} i
  for ((i = 0; i < seconds * 10; i++)); do
    if screen_text "$pane" | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  echo "--- pane $pane, waiting for: $text" >&2
  screen_text "$pane" >&2
  fail "timed out waiting for: $text"
}

# until_menu PANE: answers every [PAUSE] until the menu prompt shows.
until_menu() {
  local pane=$1 i
  for ((i = 0; i < 150; i++)); do
    local text
    text=$(screen_text "$pane")
    if grep -qF 'Choice >' <<<"$text"; then return 0; fi
    if grep -qF '[PAUSE]' <<<"$text"; then
      tm send-keys -t "$pane" Space
      sleep 0.3
      continue
    fi
    sleep 0.1
  done
  screen_text "$pane" >&2
  fail "the menu never came"
}

# A loopback TCP port that nothing listens on now.
free_port() {
  local port i hex
  for ((i = 0; i < 50; i++)); do
    port=$((20000 + RANDOM % 40000))
    hex=$(printf ':%04X ' "$port")
    if ! grep -q -- "$hex" /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  fail "no free port found"
}

# port_listening PORT: true while something listens on the port (state 0A in /proc/net/tcp).
port_listening() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p="$hex" '$2 ~ ":" p "$" && $4 == "0A" { found = 1 } END { exit !found }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# A fresh game in DIR from the shipped defaults, reset by krm-init.
make_game() {
  local dir=$1 f
  mkdir -p "$dir"
  for f in tankcfg.cfg credits.tnk opening.tnk Instruct.tnk; do
    cp "$KRM_SOURCE_DIR/data/$f" "$dir/$f"
  done
  (cd "$dir" && echo Y | "$KRM_INIT_BIN" >/dev/null) || fail "krm-init failed"
}

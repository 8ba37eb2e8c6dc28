#!/usr/bin/env bash
# The play command on a UTF-8 terminal, driven in tmux as a player would drive it: the local
# map shows the ground shading as ░▒▓, the form feed clears the screen, and the terminal is
# back in its old mode after the visit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

need_tool tmux
need_env KRM_BIN KRM_INIT_BIN KRM_CP437_BIN KRM_SOURCE_DIR

work=$(mktemp -d)
TMUX_SOCKET=krm-play-$$
cleanup() {
  tm kill-server 2>/dev/null || true
  # The pane's programs end with the server, a moment later.
  for _ in 1 2 3 4 5 6 7 8 9 10; do rm -rf "$work" 2>/dev/null && break; sleep 0.2; done
}
trap cleanup EXIT

# A line of the credits screen as the player reads it: the colour codes (byte 3 and a digit)
# and line-end markers (byte 1) taken out, the longest line chosen.
credits_line=$(tr -d '\r\001' <"$KRM_SOURCE_DIR/data/credits.tnk" | sed 's/\x03[0-7]//g' |
  awk '{ t = $0; sub(/^ +/, "", t); sub(/ +$/, "", t); if (length(t) > length(best)) best = t }
       END { print best }')
[ -n "$credits_line" ] || fail "no text found in credits.tnk"

# A UTF-8 terminal of 100 x 60 with a plain shell in it.
tm new-session -d -s play -x 100 -y 60 \
  "env -i PATH=$PATH HOME=$work LANG=C.UTF-8 TERM=tmux-256color PS1='ready\$ ' bash --norc --noprofile"
pane=play:0.0
wait_for "$pane" 'ready$'

tm send-keys -t "$pane" "stty -g > $work/before" Enter
tm send-keys -t "$pane" "clear; KRM_DEMO_DIR=$work/demo KRM_BIN=$KRM_BIN KRM_INIT_BIN=$KRM_INIT_BIN KRM_CP437_BIN=$KRM_CP437_BIN bash $KRM_SOURCE_DIR/scripts/play.sh; stty -g > $work/after; echo visit-over" Enter

wait_for "$pane" '[PAUSE]'
wait_for "$pane" "$credits_line"
tm send-keys -t "$pane" Space
wait_for "$pane" 'Are you sure you want to enter the game? (Y/N)'
# The opening screen came after a form feed: a terminal that took it as a line feed would
# still show the credits above it.
if screen_text "$pane" | grep -qF -- "$credits_line"; then
  screen_text "$pane" >&2
  fail "the form feed did not clear the screen"
fi

tm send-keys -t "$pane" Y
wait_for "$pane" "Enter your commander's name >"
tm send-keys -t "$pane" Tester Enter
until_menu "$pane"

tm send-keys -t "$pane" L
wait_for "$pane" 'Start X:'
wait_for "$pane" 'Choice >'
map=$(screen_text "$pane")
for shade in ░ ▒ ▓; do
  grep -qF "$shade" <<<"$map" || { echo "$map" >&2; fail "the local map shows no $shade"; }
done
# Raw code page 437 bytes on a UTF-8 terminal would show as replacement characters.
if grep -qF $'\xef\xbf\xbd' <<<"$map"; then
  echo "$map" >&2
  fail "undecoded bytes on the screen"
fi

tm send-keys -t "$pane" Q
wait_for "$pane" 'Are you sure? (Y/N)'
tm send-keys -t "$pane" Y
wait_for "$pane" 'visit-over'

cmp -s "$work/before" "$work/after" ||
  fail "terminal mode not restored: $(cat "$work/before") became $(cat "$work/after")"
tm send-keys -t "$pane" 'echo "typed-$((6 * 7))"' Enter
wait_for "$pane" 'typed-42'
# Typed keys echo again, and output lines start at the left edge again.
screen_text "$pane" | grep -qx 'typed-42' || fail "output after the visit is not back to normal"
grep -q . "$work/demo/names.tnk" || fail "the commander's name was not saved"
# The demo game needs one commander, and its help says so.
help=$(tr -d '\r\001' <"$work/demo/Instruct.tnk" | sed 's/\x03[0-7]//g' | tr '\n' ' ')
grep -qF 'game starts once 1 commander has joined.' <<<"$help" ||
  fail "the demo game's help does not say that one commander starts it"
echo "PASS: play command on a UTF-8 terminal"

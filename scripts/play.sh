#!/usr/bin/env bash
# Builds the programs and starts a local game in this terminal.
#
# The first run makes a demo game in demo-game/ from the shipped defaults, with one commander
# enough to open every command, and resets it; later runs reuse it. Remove demo-game/ to start
# over.
#
# The door speaks code page 437, as a BBS terminal expects. A modern terminal reads UTF-8, so
# the door's output goes through krm-cp437, which sends the map's shading and the other
# graphic bytes as UTF-8 and turns the form feed into a screen clear. On a terminal that is
# already code page 437 (a Linux console with a CP437 font, a BBS client) set
# KRM_CP437_TERMINAL=1 to see the door's own bytes.
#
# Environment: KRM_BUILD_DIR (build directory, default build/), KRM_DEMO_DIR (game directory,
# default demo-game/), KRM_CP437_TERMINAL=1 (no translation). With KRM_BIN, KRM_INIT_BIN and
# KRM_CP437_BIN all set, those programs are used and nothing is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KRM_BUILD_DIR:-$root/build}
game=${KRM_DEMO_DIR:-$root/demo-game}
case $game in
  /*) ;;
  *) game=./$game ;;  # a name that begins with "-" is no option, and cd skips CDPATH
esac
jobs=$(nproc 2>/dev/null || echo 2)

if [ -n "${KRM_BIN:-}" ] && [ -n "${KRM_INIT_BIN:-}" ] && [ -n "${KRM_CP437_BIN:-}" ]; then
  krm=$KRM_BIN init=$KRM_INIT_BIN filter=$KRM_CP437_BIN
else
  "$root/scripts/build-deps.sh"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$jobs" --target krm krm-init krm-cp437 >/dev/null
  krm=$build/src/krm init=$build/src/krm-init filter=$build/tools/krm-cp437
fi

if [ ! -f "$game/players.tnk" ]; then
  mkdir -p "$game"
  for f in tankcfg.cfg credits.tnk opening.tnk Instruct.tnk; do
    [ -f "$game/$f" ] || cp "$root/data/$f" "$game/$f"
  done
  # Line 2 of the settings is the number of commanders the game needs before it starts; the
  # players' guide tells the shipped number, so it is told the demo game's one.
  sed -i '2s/^[^{]*{/1{/' "$game/tankcfg.cfg"
  sed -i 's/game starts once 2 commanders have joined\./game starts once 1 commander has joined./' \
    "$game/Instruct.tnk"
  (cd "$game" && echo Y | "$init" >/dev/null)
fi

cols=$(tput cols 2>/dev/null || echo 80)
[ "$cols" -gt 255 ] && cols=255
cd "$game"

if [ "${KRM_CP437_TERMINAL:-0}" = 1 ]; then
  exec "$krm" 1 "$cols" 60 ansi Local Sysop
fi

# The door puts the terminal into raw mode and back; should it die before it can, the saved
# mode and the default colours are put back here all the same.
saved=""
[ -t 0 ] && saved=$(stty -g 2>/dev/null || true)
restore() {
  [ -z "$saved" ] || stty "$saved" 2>/dev/null || true
  printf '\033[0m\n'
}
trap restore EXIT

codes=(0 0)
"$krm" 1 "$cols" 60 ansi Local Sysop | "$filter" || codes=("${PIPESTATUS[@]}")
[ "${codes[0]}" -ne 0 ] && exit "${codes[0]}"
exit "${codes[1]}"

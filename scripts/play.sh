#!/usr/bin/env bash
# Builds the programs and starts a local game in this terminal.
#
# The first run makes a demo game in demo-game/ from the shipped defaults, with one commander
# enough to open every command, and resets it; later runs reuse it. Remove demo-game/ to start
# over.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KRM_BUILD_DIR:-$root/build}
game=${KRM_DEMO_DIR:-$root/demo-game}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target krm krm-init >/dev/null

if [ ! -f "$game/players.tnk" ]; then
  mkdir -p "$game"
  for f in tankcfg.cfg credits.tnk opening.tnk Instruct.tnk; do
    [ -f "$game/$f" ] || cp "$root/data/$f" "$game/$f"
  done
  # Line 2 of the settings is the number of commanders the game needs before it starts.
  sed -i '2s/^[^{]*{/1{/' "$game/tankcfg.cfg"
  (cd "$game" && echo Y | "$build/src/krm-init" >/dev/null)
fi

cols=$(tput cols 2>/dev/null || echo 80)
[ "$cols" -gt 255 ] && cols=255
cd "$game"
exec "$build/src/krm" 1 "$cols" 60 ansi Local Sysop

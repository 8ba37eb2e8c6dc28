#!/usr/bin/env bash
# Refreshes web/vendor/ from the versions pinned in web/package.json and package-lock.json:
# npm ci, then the terminal's files and licences are copied beside the page. Run it after
# changing a version; commit web/vendor/ with the lock file. With --check it only compares
# the committed copies with the installed packages (exit 1 when they differ).
set -euo pipefail
web="$(cd "$(dirname "$0")/.." && pwd)/web"
files=(
  "@xterm/xterm/lib/xterm.js xterm.js"
  "@xterm/xterm/css/xterm.css xterm.css"
  "@xterm/xterm/LICENSE LICENSE.xterm"
  "@xterm/addon-fit/lib/addon-fit.js addon-fit.js"
  "@xterm/addon-fit/LICENSE LICENSE.addon-fit"
)
if [ "${1:-}" = --check ]; then
  status=0
  for entry in "${files[@]}"; do
    cmp -s "$web/node_modules/${entry% *}" "$web/vendor/${entry#* }" ||
      { echo "web-vendor: vendor/${entry#* } differs from ${entry% *}" >&2; status=1; }
  done
  exit "$status"
fi
(cd "$web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
mkdir -p "$web/vendor"
for entry in "${files[@]}"; do
  cp "$web/node_modules/${entry% *}" "$web/vendor/${entry#* }"
done
echo "web-vendor: web/vendor/ holds the pinned versions"

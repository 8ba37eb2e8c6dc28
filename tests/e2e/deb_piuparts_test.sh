#!/usr/bin/env bash
# piuparts on the package: in a minimal Debian system that debootstrap makes from this
# machine's own Debian mirror (as apt names it), the package and its dependencies install,
# and a purge leaves no file behind. Needs root and the mirror; skipped without either, and in
# a sanitizer build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/scratch_root.sh"

[ "$(id -u)" -eq 0 ] || skip "piuparts needs root (run as root)"
need_env KRM_BUILD_DIR KRM_SOURCE_DIR
# A sanitizer build's package is not one that sysops get; the mirror is asked once per suite.
if grep -qx 'KRM_SANITIZE:BOOL=ON' "$KRM_BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
  skip "piuparts checks the package of a build without the sanitizers"
fi
need_tool piuparts
need_tool debootstrap
need_tool curl
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || skip "this machine's Debian release has no code name"
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
  awk -v c="$codename" '$2 == c { print $1; exit }')
[ -n "$mirror" ] || skip "apt names no mirror of $codename (run apt-get update)"
curl -sfI --max-time 15 "${mirror%/}/dists/$codename/Release" >/dev/null ||
  skip "the Debian mirror $mirror cannot be reached"

work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT
build_package "$work"
status=0
piuparts --distribution="$codename" --mirror="$mirror" --no-eatmydata \
  --tmpdir="$work" "$deb" >"$work/piuparts.log" 2>&1 || status=$?
if [ "$status" != 0 ] || ! grep -qF 'PASS: Installation and purging test.' "$work/piuparts.log"; then
  grep -E 'ERROR|FAIL' "$work/piuparts.log" | head -40 >&2
  tail -40 "$work/piuparts.log" >&2
  fail "piuparts failed (status $status)"
fi
echo "PASS: piuparts: installation and purging in a minimal $codename"

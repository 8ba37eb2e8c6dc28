#!/usr/bin/env bash
# Makes sure the build's tools and libraries are there: cmake, g++, pkg-config, Debian's
# libcli11-dev, nlohmann-json3-dev and libsodium-dev, and with --tests also libgtest-dev. Installs the missing ones through
# apt-get when run as root; otherwise prints the one apt-get line that does it and exits 1.
# Quiet when everything is in place. Run by scripts/play.sh and scripts/test.sh.
set -euo pipefail

# command-or-file  package
wanted=(
  "cmake cmake"
  "g++ g++"
  "/usr/include/CLI/CLI.hpp libcli11-dev"
  "/usr/include/nlohmann/json.hpp nlohmann-json3-dev"
  "pkg-config pkg-config"
  "/usr/include/sodium.h libsodium-dev"
)
[ "${1:-}" = --tests ] && wanted+=("/usr/include/gtest/gtest.h libgtest-dev")

. "$(dirname "$0")/missing-packages.sh"
missing_packages
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "build-deps: missing ${need[*]}; install them with:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${need[*]}" >&2
  exit 1
fi
echo "build-deps: installing ${need[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need[@]}" >&2

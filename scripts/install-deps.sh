#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Brelunt needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # tests, fuzzing and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
  # database
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  # crypto and compression
  libgcrypt20-dev zlib1g-dev libbz2-dev gnupg
  # user interface
  qt6-base-dev qt6-translations-l10n libgl-dev
  # end-to-end tools
  xvfb xdotool libxml2-utils procps
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo -E); fi
  "${SUDO[@]}" apt-get update
  "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

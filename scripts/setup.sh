#!/usr/bin/env bash
# Installs what building and testing every configuration needs (Debian 12).
# Skips apt entirely when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make libgtest-dev libbenchmark-dev libstb-dev
  # The quality check's reference: zimg's resampling, found with pkg-config.
  libzimg-dev pkg-config
  # The messages: xgettext and msgfmt (the Japanese catalogue is compiled
  # into the programs; the test run checks every message is translated).
  gettext
  # Cross builds: 32-bit Linux run under qemu-i386, Windows DLLs (posix
  # thread model), the 64-bit one tested under wine64.
  g++-multilib qemu-user g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine64
  # The code's format check.
  clang-format
  # The Y4M reader's fuzz target: clang with its libFuzzer runtime.
  clang libclang-rt-dev
  # `quorvel compare` on 4:2:0 is tested on streams ffmpeg made.
  ffmpeg
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

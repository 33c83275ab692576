#!/usr/bin/env bash
# The quality check: quorvel's best setting against zimg's bilinear upsampling
# of the same 4:2:0, with ffmpeg's -vf format=yuv444p beside them, on the
# built-in clip progressive and interlaced at 8 and 10 bits (a few seconds).
# Installs ffmpeg if it is missing; exit status 1 when the goal is missed.
#   bash scripts/quality.sh [--goal DB] [--no-ffmpeg] [SOURCE.y4m]   (a 4:4:4 stream of your own)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)  # SOURCE stays relative to where it was named
bash "$root/scripts/setup.sh"
if ! command -v ffmpeg > /dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends ffmpeg
fi
(cd "$root" && cmake --preset release > /dev/null &&
  cmake --build --preset release --target quorvel quality_check > /dev/null)
exec "$root/build/release/quality_check" "$@"

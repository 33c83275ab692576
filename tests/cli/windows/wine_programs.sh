# shellcheck shell=bash
# Sourced by the wine suites, with the emulator's command line in the array
# `emulator` (env WINEPREFIX=... wine64); brings in ../checks.sh as well.
#   wrap PROGRAM.exe WRAPPER [--caller-locale]
#                              a script that runs the Windows program as if it
#                              were a native one; file names reach wine as
#                              UTF-8 whatever the caller's locale. Its UI
#                              language is English (C.UTF-8), or with
#                              --caller-locale the caller's LC_ALL when set
#   start_wine_server          one wine server for the whole run, kept for a few
#                              seconds after each program ends, so that each
#                              program starts in a fraction of a second
#   winpath PATH               PATH as Windows names it (wine's drive Z: is /)

# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

wrap() {
  local locale='export LC_ALL=C.UTF-8'
  [ "${3:-}" != --caller-locale ] || locale=$': "${LC_ALL:=C.UTF-8}"\nexport LC_ALL'
  { echo '#!/bin/sh'
    printf '%s\nexec' "$locale"
    printf ' %q' "${emulator[@]}" "$1"
    printf ' "$@"\n'
  } > "$2"
  chmod +x "$2"
}

start_wine_server() {
  "${emulator[@]:0:${#emulator[@]}-1}" "$(dirname "${emulator[-1]}")/wineserver" -p5
}

winpath() {
  printf 'Z:%s' "${1//\//\\}"
}

# Sourced by the wine suites, with the emulator's command line in the array
# `emulator` (env WINEPREFIX=... wine64).
#   wrap PROGRAM.exe WRAPPER   a script that runs the Windows program as if it
#                              were a native one; file names reach wine as
#                              UTF-8 whatever the caller's locale
#   start_wine_server          one wine server for the whole run, kept for a few
#                              seconds after each program ends, so that each
#                              program starts in a fraction of a second

wrap() {
  { echo '#!/bin/sh'
    printf 'export LC_ALL=C.UTF-8\nexec'
    printf ' %q' "${emulator[@]}" "$1"
    printf ' "$@"\n'
  } > "$2"
  chmod +x "$2"
}

start_wine_server() {
  "${emulator[@]:0:${#emulator[@]}-1}" "$(dirname "${emulator[-1]}")/wineserver" -p5
}

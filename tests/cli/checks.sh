# shellcheck shell=bash
# Sourced by the command-line test scripts: a scratch folder and the checks
# they share. A check that does not hold is counted and said; the script goes
# on, and `finish` ends it with status 1 if any did not hold.
#   $dir                      a new folder, removed when the script exits
#   at_exit COMMAND           run COMMAND (before the folder is removed) on exit
#   fail TEXT                 count a failure and say it
#   expect_status NAME EXPECTED ACTUAL [FILE]
#                             the exit status (a failure shows FILE's start)
#   expect_message NAME FILE TEXT
#                             TEXT appears in FILE
#   no_temps NAME             no temporary output file is left under $dir
#   stream_bytes W H N HEADER the size of a W x H 8-bit 4:4:4 YUV4MPEG2 stream
#                             of N frames under the header line HEADER
#   finish NAME               "NAME: all checks passed", or the count and exit 1

dir=$(mktemp -d)
exit_commands=()
failures=0

at_exit() {
  exit_commands+=("$1")
}

run_exit_commands() {
  local c
  for c in "${exit_commands[@]}"; do eval "$c"; done
  rm -rf "$dir"
}
trap run_exit_commands EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The first bytes of FILE, for a failure's message.
file_start() {
  head -c 400 "$1" 2> /dev/null
}

expect_status() {
  [ "$3" -eq "$2" ] || fail "$1: exit status $3, expected $2${4:+ ($(file_start "$4"))}"
}

expect_message() {
  grep -qF -- "$3" "$2" || fail "$1: message \"$3\" missing from: $(file_start "$2")"
}

# Temporary outputs are named ".NAME.quorvel-XXXXXX" beside their target.
no_temps() {
  local left
  left=$(find "$dir" -name '.*quorvel-*' 2> /dev/null)
  [ -z "$left" ] || fail "$1: temporary files left: $left"
  # shellcheck disable=SC2086
  rm -f $left
}

stream_bytes() {
  echo $((${#4} + 1 + $3 * (6 + $1 * $2 * 3)))
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures checks failed" >&2
    exit 1
  fi
  echo "$1: all checks passed"
  exit 0
}

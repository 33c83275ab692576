#!/usr/bin/env bash
# The install notes' commands, taken from the notes themselves, run as a user
# runs them in the command-line folder, against a 4:2:0 clip: quorvel.exe
# under wine, ffmpeg as Debian's. Both notes must give the same commands; the
# Japanese one runs in a Japanese Windows (its messages in Japanese).
#   install_notes_wine.sh NOTES_DIR QUORVEL_EXE LINUX_QUORVEL EMULATOR...
# Debian has no ffmpeg for Windows, and wine cannot report the exit status of
# a Linux ffmpeg that quorvel.exe would start; so a command in which
# quorvel.exe itself reads or writes a video file other than YUV4MPEG2 runs
# the Linux build of quorvel with the same words (the same code; how
# quorvel.exe starts ffmpeg is spawn_wine.sh's). Every other command,
# ffmpeg's pipes included, runs quorvel.exe.
set -uo pipefail
notes=$1
exe=$2
linux=$3
shift 3
emulator=("$@")
# shellcheck source=wine_programs.sh
source "$(dirname "$0")/wine_programs.sh"
start_wine_server
[ -x "$linux" ] || { echo "the Linux build's quorvel is needed: $linux (cmake --build --preset release)" >&2; exit 1; }

# The commands: the lines indented by four blanks that start with one of the
# programs the notes name (or set, or the editor), in order.
commands() {
  sed -n 's/^    \(\(quorvel\.exe\|ffmpeg\|set\) .*\|"C:\\.*\\editor\.exe"\)$/\1/p' "$1"
}
commands "$notes/INSTALL.txt" > "$dir/en.txt"
commands "$notes/INSTALL-ja.txt" > "$dir/ja.txt"
[ "$(wc -l < "$dir/en.txt")" -ge 6 ] || fail "too few commands found in INSTALL.txt: $(cat "$dir/en.txt")"
cmp -s "$dir/en.txt" "$dir/ja.txt" ||
  fail "the notes give different commands: $(diff "$dir/en.txt" "$dir/ja.txt")"

# The user's clip: 4:2:0, moving, with coloured edges, in an AVI as a capture
# card writes it.
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -pix_fmt yuv420p -c:v ffv1 \
  "$dir/capture.avi" || fail "making the clip"

# Runs one note's commands, each in a fresh copy of the command-line folder.
#   run_note COMMANDS LOCALE RECOMMENDED
run_note() {
  local list=$1 locale=$2 recommended=$3 n=0 line
  while IFS= read -r line; do
    n=$((n + 1))
    local work=$dir/${locale%%.*}-$n
    mkdir "$work" && cp "$dir/capture.avi" "$work/"
    local script
    script=$(printf '%s\n' "$line" | sed -e 's/^set \([A-Z_]*\)=\(.*\)$/export \1=\2/' \
                                         -e 's/^"C:\\.*\\editor\.exe"$/editor/')
    # A `set` line stays in force for the line after it, as in one prompt.
    if [[ $line == set* ]]; then
      read -r next || next=""
      script+=$'\n'$(printf '%s\n' "$next" | sed -e 's/^"C:\\.*\\editor\.exe"$/editor/')
    fi
    (
      cd "$work" || exit 1
      export LC_ALL=$locale
      quorvel.exe() {
        local word
        for word in "$@"; do
          case $word in *.avi | *.mkv | *.mp4 | *.mov | *.nut) "$linux" "$@"; return ;; esac
        done
        "${emulator[@]}" "$exe" "$@"
      }
      # The editor: loads the plug-in with the variable set; the frames are
      # the same as with none.
      editor() {
        case ${QUORVEL_CPU:-} in c | sse2 | avx2 | avx512) ;; *) echo "QUORVEL_CPU=$QUORVEL_CPU" >&2; return 1 ;; esac
        ffmpeg -v error -i capture.avi -f yuv4mpegpipe - > clip.y4m &&
          quorvel.exe -q -v 3 -H clip.y4m capped.y4m &&
          env -u QUORVEL_CPU "${emulator[@]}" "$exe" -q -v 3 -H clip.y4m free.y4m && cmp capped.y4m free.y4m
      }
      eval "$script"
    ) < /dev/null > "$work/out" 2> "$work/err"
    local status=$?
    [ "$status" -eq 0 ] || fail "$locale: \"$line\": exit status $status: $(tail -3 "$work/err")"
    case $line in
      *compare*) grep -qF "$recommended" "$work/out" ||
                   fail "$locale: \"$line\": no \"$recommended\" in: $(tail -3 "$work/out")" ;;
    esac
    for file in compare.png filtered.mkv filtered.mp4; do
      if [[ $line == *" $file"* ]] && [ ! -s "$work/$file" ]; then fail "$locale: \"$line\": no $file"; fi
    done
  done < "$list"
}
run_note "$dir/en.txt" C.UTF-8 "Recommended: "
run_note "$dir/ja.txt" ja_JP.UTF-8 "推奨設定: "

finish "install notes ($(wc -l < "$dir/en.txt") commands, each run from both notes)"

#!/usr/bin/env bash
# Builds what users install and puts it into dist/ with the install note:
#   dist/quorvel.dll                   the 32-bit plug-in for the video editor
#   dist/command-line/quorvel.exe      the command line, 64-bit Windows
#   dist/command-line/quorvel64.dll    the 64-bit filter quorvel.exe loads
#   dist/INSTALL.txt                   the user's guide in English
#   dist/INSTALL-ja.txt                the same in Japanese
# The 64-bit DLL has its own name and folder so that nobody takes it for the
# plug-in. Each file's exports and imports are checked first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target quorvel
ctest --preset win32 -R '^dll_exports_and_imports$'
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target quorvel quorvel_cli
ctest --preset win64 -R '^(dll_exports_and_imports|quorvel_exe_imports)$'
rm -rf dist
mkdir -p dist/command-line
cp build/win32/quorvel.dll dist/
cp build/win64/quorvel.exe build/win64/quorvel64.dll dist/command-line/
# The notes as Windows editors read them best: UTF-8 with a byte-order mark
# (Notepad and the Japanese editors take it as UTF-8 on any Windows, where
# Shift_JIS would show garbled on a Windows that is not Japanese), CRLF.
for note in INSTALL.txt INSTALL-ja.txt; do
  { printf '\xEF\xBB\xBF'; sed 's/$/\r/' "packaging/$note"; } >"dist/$note"
done
echo "release: $(pwd)/dist:"
(cd dist && find . -type f | sort | sed 's|^\./|  |')

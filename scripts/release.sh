#!/usr/bin/env bash
# Builds the plug-in users install, the 32-bit Windows quorvel.dll, checks its
# exports and imports, and puts it into dist/ with the install note.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target quorvel
ctest --preset win32 -R dll_exports_and_imports
rm -rf dist
mkdir dist
cp build/win32/quorvel.dll dist/
# The note as Windows editors read it best: UTF-8 with a byte-order mark, CRLF.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' packaging/INSTALL.txt; } >dist/INSTALL.txt
echo "release: $(pwd)/dist/quorvel.dll and dist/INSTALL.txt"

#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from its .clang-format
# layout, naming the lines. Fix with:
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
# Usage: bash scripts/check/format.sh [FILE ...]   (default: every tracked file)
set -euo pipefail
cd "$(dirname "$0")/../.."
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files as .clang-format lays them out"

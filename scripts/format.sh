#!/usr/bin/env bash
# Formats the tracked C++ sources in place with the tree's .clang-format.
# With --check it changes nothing and fails, naming the files, when one is not
# in that layout.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(git ls-files -z -- \
  'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
  'fuzz/*.cpp' 'fuzz/*.h' 'tools/*.cpp' 'tools/*.h')
((${#files[@]})) || exit 0
if [[ "${1:-}" == --check ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format --dry-run -Werror --
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format -i --
fi

#!/usr/bin/env bash
# check_format.sh: checks every tracked C and C++ source against the root
# .clang-format and fails with the list of files that differ. The published
# C headers of sonakit keep their layout byte for byte and are left out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sources=$(mktemp)
trap 'rm -f "$sources"' EXIT
git ls-files -z -- '*.c' '*.cpp' '*.h' ':!:soundformat/include/' >"$sources"
report=$(xargs -0 -n 16 -P "$(nproc)" clang-format --dry-run --Werror <"$sources" 2>&1 \
  >/dev/null || true)
unformatted=$(sed -n 's/^\([^:[:space:]]*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)
if [ -n "$unformatted" ]; then
  echo "Not formatted with clang-format (run clang-format -i on them):"
  echo "$unformatted"
  exit 1
fi
if [ -n "$report" ]; then
  echo "$report"
  exit 1
fi
echo "== format: every tracked source is formatted"

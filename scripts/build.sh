#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures and builds one configuration.
# MELVANE_JOBS sets the number of parallel compile jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "${MELVANE_JOBS:-$(nproc)}"

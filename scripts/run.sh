#!/usr/bin/env bash
# Sets up the machine, builds the program (no tests, benchmarks or fuzz
# targets) in build/program, installs it under ./install and starts it from
# there (where it finds its sample collection, help book and synthesizer
# host). Arguments are handed to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build/program" -DCMAKE_BUILD_TYPE=Release \
  -DMELVANE_TESTS=OFF -DMELVANE_BENCH=OFF -DMELVANE_FUZZ=OFF
cmake --install "$root/build/program" --prefix "$root/install" >/dev/null
echo "installed under $root/install"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Melvane needs a graphical display, and none is set (DISPLAY, WAYLAND_DISPLAY): start $root/install/bin/Melvane from a desktop session."
  exit 1
fi
exec "$root/install/bin/Melvane" "$@"

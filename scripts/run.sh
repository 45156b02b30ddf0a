#!/usr/bin/env bash
# Sets up the machine, builds the program (no tests, benchmarks or fuzz
# targets) in build/program, installs it under ./install and starts it from
# there (where it finds its sample collection, help book and synthesizer
# host). Arguments are handed to the program. Without a display it says so
# before it sets up or builds anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Melvane needs a graphical display, and none is set (DISPLAY, WAYLAND_DISPLAY): run $0 in a desktop session." >&2
  exit 1
fi
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build/program" -DCMAKE_BUILD_TYPE=Release \
  -DMELVANE_TESTS=OFF -DMELVANE_BENCH=OFF -DMELVANE_FUZZ=OFF
cmake --install "$root/build/program" --prefix "$root/install" >/dev/null
echo "installed under $root/install"
exec "$root/install/bin/Melvane" "$@"

#!/usr/bin/env bash
# Sets up the machine, builds everything and installs it under ./install;
# then starts the program when it has been built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DMELVANE_TESTS=OFF
cmake --install "$root/build/release" --prefix "$root/install" >/dev/null
echo "installed under $root/install"
if [ -x "$root/install/bin/Melvane" ]; then
  exec "$root/install/bin/Melvane" "$@"
fi

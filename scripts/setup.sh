#!/usr/bin/env bash
# Installs what the build, the tests and the program need on Debian 12.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev tzdata locales
  libwxgtk3.2-dev libasound2-dev libmimalloc-dev xvfb xauth xdotool x11-apps netpbm
  openbox x11-utils libx11-dev libglib2.0-bin
  libinstpatch-dev gigtools midicsv sox sndfile-programs python3 python3-mido
  # Mesa's GL drivers, as on the users' desktops: the toolkit loads them
  # unless the program turns its GL off.
  libgl1-mesa-dri libglx-mesa0 libegl-mesa0
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm run spessasynth_core, one of the readers that judge the
# DLS files the tests write (tests/interop/spessasynth). A machine that has
# them from elsewhere keeps its own: Debian's npm conflicts with other
# builds of nodejs.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A comma-decimal locale for the tests of locale-independent number text.
if ! locale -a | grep -qx 'de_DE.utf8'; then
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

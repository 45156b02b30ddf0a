#!/usr/bin/env bash
# use_pkg_config.sh BUILD_DIR LIBDIR CC C_PROGRAM CXX CXX_PROGRAM: installs
# the build into a temporary folder, then builds C_PROGRAM with sonakit and
# CXX_PROGRAM with kxcore and sonakit from what pkg-config reports of the
# installed tree alone, and runs both.
set -euo pipefail
build=$1
libdir=$2
cc=$3
c_program=$4
cxx=$5
cxx_program=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/install" >/dev/null
export PKG_CONFIG_PATH="$work/install/$libdir/pkgconfig"
pkg-config --validate sonakit
pkg-config --validate kxcore
for library in sonakit kxcore; do
  found=$(pkg-config --variable=libdir "$library")
  [ "$(realpath "$found")" = "$(realpath "$work/install/$libdir")" ] ||
    { echo "FAILED: $library's libdir is $found" >&2; exit 1; }
done
rpath="-Wl,-rpath,$(pkg-config --variable=libdir sonakit)"

# shellcheck disable=SC2046 # pkg-config's flags are separate words
"$cc" -std=c11 -Wall -Wextra -Werror "$c_program" -o "$work/c_program" \
  $(pkg-config --cflags --libs sonakit) "$rpath"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -Wall -Wextra -Werror "$cxx_program" -o "$work/cxx_program" \
  $(pkg-config --cflags --libs sonakit kxcore) "$rpath"
"$work/c_program"
"$work/cxx_program"

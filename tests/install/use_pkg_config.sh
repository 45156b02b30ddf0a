#!/usr/bin/env bash
# use_pkg_config.sh BUILD_DIR LIBDIR CC CXX: installs the build into a
# temporary folder, then builds a C program with sonakit and a C++ program
# with kxcore and sonakit from what pkg-config reports of the installed tree
# alone, and runs both.
set -euo pipefail
build=$1
libdir=$2
cc=$3
cxx=$4
here=$(cd "$(dirname "$0")" && pwd)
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
"$cc" -std=c11 -Wall -Wextra -Werror "$here/sonakit_user.c" -o "$work/sonakit_user" \
  $(pkg-config --cflags --libs sonakit) "$rpath"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -Wall -Wextra -Werror "$here/libraries_user.cpp" -o "$work/libraries_user" \
  $(pkg-config --cflags --libs sonakit kxcore) "$rpath"
"$work/sonakit_user"
"$work/libraries_user"

#!/usr/bin/env bash
# run_script_checks_display.sh: scripts/run.sh, copied beside stand-ins for
# the set-up and build scripts that only note that they ran, must check for
# a display before it sets up or builds anything: without one it says so
# and ends with status 1 having run neither; with one it goes on to both.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

mkdir -p "$work/scripts"
cp "$(dirname "$0")/../../../scripts/run.sh" "$work/scripts/run.sh"
printf 'echo setup >>"%s/ran"\n' "$work" >"$work/scripts/setup.sh"
# The build stops the run there, with a status of its own.
printf 'echo build >>"%s/ran"\nexit 3\n' "$work" >"$work/scripts/build.sh"

# name|DISPLAY|WAYLAND_DISPLAY ("-": unset)|status|scripts run|what it says
cases="NoDisplay|-|-|1||display
X11Display|:5|-|3|setup build|
WaylandDisplay|-|wayland-0|3|setup build|"

while IFS='|' read -r name display wayland expected_status expected_ran says; do
  rm -f "$work/ran"
  environment=(env -u DISPLAY -u WAYLAND_DISPLAY)
  [ "$display" = - ] || environment+=(DISPLAY="$display")
  [ "$wayland" = - ] || environment+=(WAYLAND_DISPLAY="$wayland")
  status=0
  "${environment[@]}" bash "$work/scripts/run.sh" >"$work/output" 2>&1 || status=$?
  [ "$status" = "$expected_status" ] || fail "$name: status $status, not $expected_status"
  ran=
  [ -f "$work/ran" ] && ran=$(xargs <"$work/ran")
  [ "$ran" = "$expected_ran" ] || fail "$name: ran '$ran', not '$expected_ran'"
  [ -z "$says" ] || grep -q "$says" "$work/output" || fail "$name: said $(cat "$work/output")"
  echo "$name: status $status, ran '$ran'"
done <<<"$cases"

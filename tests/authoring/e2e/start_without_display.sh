#!/usr/bin/env bash
# start_without_display.sh BUILD_DIR: installs the build into a temporary
# folder and starts the installed program, as an ordinary user, where it
# has no usable display: none named, one that no X server serves, and an X
# server that refuses the connection (its access control wants a key the
# program does not have).
# Each time the program must say that it cannot open the display and end
# with status 1 within 20 seconds, with no toolkit assertion or critical
# message and no signal.
set -euo pipefail
build=$1
failure_screenshot=e2e_start_without_display_failure.png
source "$(dirname "$0")/e2e_session.sh"
save_screen() { :; }  # there is no screen to keep

install_for_an_ordinary_user
mkdir -p "$work/config/Melvane"
printf '[Display]\nSplash=0\n[General]\nFile=0\n' >"$work/config/Melvane/Melvane.conf"

# An X server that lets in only clients with its key.
key=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
: >"$work/server.auth"
Xvfb -displayfd 3 -auth "$work/server.auth" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null; cleanup' EXIT
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.025
done
[ -s "$work/display" ] || fail "no X server started: $(cat "$work/xvfb.log")"
refusing=":$(head -1 "$work/display")"
xauth -f "$work/server.auth" add "$refusing" . "$key"
# A display number that no X server serves: far above those that the
# servers of parallel tests take (the lowest free ones).
unserved=$((5000 + RANDOM % 1000))
while [ -e "/tmp/.X11-unix/X$unserved" ] || [ -e "/tmp/.X$unserved-lock" ]; do
  unserved=$((unserved + 1))
done

# name|DISPLAY ("-" leaves it unset)
cases="NoDisplayNamed|-
NoServerOnTheDisplay|:$unserved
ServerRefusesTheConnection|$refusing"

while IFS='|' read -r name display; do
  environment=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/config"
    XAUTHORITY="$work/no-key")
  [ "$display" = - ] || environment+=(DISPLAY="$display")
  status=0
  (cd "$work" && exec timeout -s KILL 20 "${as_user[@]}" "${environment[@]}" "$program") \
    >"$work/program.log" 2>&1 ||
    status=$?
  [ "$status" = 1 ] || fail "$name: the program ended with status $status, not 1"
  grep -q "cannot open the display" "$work/program.log" ||
    fail "$name: the program did not say that it cannot open the display"
  if grep -Eiq "assert|critical|trap|segmentation" "$work/program.log"; then
    fail "$name: the toolkit complained"
  fi
  echo "$name: $(grep "cannot open the display" "$work/program.log"), status 1"
done <<<"$cases"

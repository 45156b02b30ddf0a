#!/usr/bin/env bash
# restore_under_window_manager.sh BUILD_DIR: installs the build into a
# temporary folder and starts the installed program under openbox on the
# private X server of run_with_display.sh, as a user starts it on a desktop.
# The program must start maximised; a double click on its title bar must
# restore it to a usable size (at least 800x560 where the screen has the
# room, within the screen, centred) and a second one must maximise it again.
# Restored once more, it is shrunk to 200x150 and to its minimum, which must
# fit the screen; there it opens the help and a file dialog. It must print
# nothing all the while, also when clicks move the focus.
# Without openbox the check fails: scripts/setup.sh installs it.
set -euo pipefail
build=$1
failure_screenshot=e2e_window_manager_failure.png
source "$(dirname "$0")/e2e_session.sh"
command -v openbox >/dev/null || fail "openbox is missing: run scripts/setup.sh"
for tool in xprop xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
done

cmake --install "$build" --prefix "$work/install" >/dev/null
mkdir -p "$build/screenshots"
read -r screen_width screen_height < <(xdotool getdisplaygeometry)

openbox --sm-disable >"$work/openbox.log" 2>&1 &
window_manager=$!
trap 'kill "$window_manager" 2>/dev/null; cleanup' EXIT
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until "openbox to start" 10 window_manager_running

# As the program starts by default (the splash screen left out): the
# convertor shown, the sample collection opened in the hidden editor.
mkdir -p "$XDG_CONFIG_HOME/Melvane"
printf '[Display]\nSplash=0\n' >"$XDG_CONFIG_HOME/Melvane/Melvane.conf"
steady_text_cursors
(cd "$work" && exec "$work/install/bin/Melvane") >"$work/program.log" 2>&1 &
program_pid=$!
wait_window "XMF Convertor"
window=$(xdotool search --onlyvisible --name "XMF Convertor" | head -1)

# outer_rect: the frame's rectangle with the window manager's borders, as
# "x y width height".
outer_rect() {
  local left right top bottom x y width height
  read -r left right top bottom < <(frame_extents)
  x=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
  width=$(xwininfo -id "$window" | sed -n 's/.*Width: *//p')
  height=$(xwininfo -id "$window" | sed -n 's/.*Height: *//p')
  echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}
# frame_extents: the window manager's borders, as "left right top bottom".
frame_extents() { xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }
maximised() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
# toggle_on_title_bar: a double click in the middle of the title bar.
toggle_on_title_bar() {
  local x y width height top
  read -r x y width height < <(outer_rect)
  read -r _ _ top _ < <(frame_extents)
  xdotool mousemove $((x + width / 2)) $((y + top / 2)) click --repeat 2 --delay 80 1
}
# wait_for COMMAND...: up to ten seconds for the command to succeed.
wait_for() { poll 10 "$@"; }
not_maximised() { ! maximised; }
expected_width=$((screen_width < 800 ? screen_width : 800))
expected_height=$((screen_height < 560 ? screen_height : 560))
# in_restored_place: usable, within the screen and centred (to a pixel).
in_restored_place() {
  local x y width height centre_x centre_y
  read -r x y width height < <(outer_rect)
  centre_x=$((x + width / 2 - screen_width / 2)) centre_y=$((y + height / 2 - screen_height / 2))
  [ "$width" -ge "$expected_width" ] && [ "$height" -ge "$expected_height" ] &&
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] &&
    [ $((x + width)) -le "$screen_width" ] && [ $((y + height)) -le "$screen_height" ] &&
    [ "${centre_x#-}" -le 1 ] && [ "${centre_y#-}" -le 1 ]
}

maximised || fail "the program did not start maximised"
[ -s "$work/program.log" ] && fail "the program printed at start: $(head -5 "$work/program.log")"

toggle_on_title_bar
wait_for not_maximised || fail "a double click on the title bar did not restore the window"
wait_for in_restored_place ||
  fail "restored to $(outer_rect | awk '{print $3 "x" $4 " at " $1 "," $2}'): not at least" \
    "${expected_width}x$expected_height, within the ${screen_width}x$screen_height screen and centred"
read -r x y width height < <(outer_rect)
echo "restored on a ${screen_width}x$screen_height screen: ${width}x$height at $x,$y"
save_screen "$build/screenshots/e2e_restored_${screen_width}x$screen_height.png"

toggle_on_title_bar
wait_for maximised || fail "a second double click did not maximise the window again"
# Clicks on the convertor's lists move the keyboard focus.
click 300 200
click 300 500

# expect_silence WHEN: the program printed nothing so far.
expect_silence() {
  [ -s "$work/program.log" ] && fail "the program printed $1: $(grep -m 5 . "$work/program.log")"
  return 0
}
# client_size: the frame's size inside the window manager's borders, as
# "width height".
client_size() {
  xwininfo -id "$window" | sed -n 's/.*Width: *//p; s/.*Height: *//p' | paste -sd ' '
}
# size_granted WIDTH HEIGHT: the frame's size inside the window manager's
# borders is no larger than WIDTHxHEIGHT or, where that is below the minimum
# that the program asks for, than that minimum (give or take the toolkit's
# own rounding of it, a few pixels).
size_granted() {
  local min_width min_height width height
  read -r min_width min_height < <(xprop -id "$window" WM_NORMAL_HINTS |
    sed -n 's/.*program specified minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
  read -r width height < <(client_size)
  [ "$width" -le $((${min_width:-0} > $1 ? ${min_width:-0} + 16 : $1)) ] &&
    [ "$height" -le $((${min_height:-0} > $2 ? ${min_height:-0} + 16 : $2)) ]
}
# shrink_to WIDTH HEIGHT: asks for that size and waits for the size granted,
# then for the program to have gone idle: a size the window manager changes
# later still has the program lay itself out anew meanwhile.
shrink_to() {
  xdotool windowsize "$window" "$1" "$2"
  wait_until "the window manager to shrink the window to ${1}x$2 or its minimum" 10 \
    size_granted "$1" "$2"
  settle
}
# wait_gone TITLE: up to ten seconds for the window titled TITLE to close.
wait_gone() { wait_for title_gone "$1" || fail "the window \"$1\" did not close"; }

expect_silence "when the window was maximised again and clicked"

toggle_on_title_bar
wait_for not_maximised || fail "a third double click did not restore the window"
wait_for in_restored_place || fail "the window did not take its restored place again"
shrink_to 200 150
read -r small_width small_height < <(client_size)
save_screen "$build/screenshots/e2e_shrunk_${screen_width}x$screen_height.png"
expect_silence "when the window was shrunk to 200x150"
# Smaller than any frame: the window manager stops at the frame's minimum.
shrink_to 1 1
read -r min_width min_height < <(client_size)
read -r _ _ outer_width outer_height < <(outer_rect)
save_screen "$build/screenshots/e2e_minimum_${screen_width}x$screen_height.png"
expect_silence "when the window was shrunk to its minimum"
[ "$outer_width" -le 1366 ] && [ "$outer_height" -le 768 ] ||
  fail "the smallest frame, ${outer_width}x$outer_height, does not fit a 1366x768 screen"
[ "$min_width" -ge 200 ] && [ "$min_height" -ge 150 ] ||
  fail "the frame shrank to ${min_width}x$min_height: below what it showed at 200x150"

# The help (Ctrl+F1), closed with the window manager's close key.
xdotool key ctrl+F1
wait_for_title "Help: Melvane" || fail "Ctrl+F1 did not open the help"
settle
save_screen "$build/screenshots/e2e_help_${screen_width}x$screen_height.png"
xdotool search --onlyvisible --name "Help: Melvane" windowactivate --sync
xdotool key alt+F4
wait_gone "Help: Melvane"
expect_silence "when the help was opened and closed"

# A file dialog: the editor's Open (F2 shows the editor, F1 the convertor).
xdotool windowactivate --sync "$window"
xdotool key F2
wait_for_title "DLS Editor" || fail "F2 did not show the editor"
settle
xdotool key ctrl+o
wait_for_title "Please choose a file" || fail "Ctrl+O did not open the file dialog"
wait_drawn "the file dialog"
save_screen "$build/screenshots/e2e_file_dialog_${screen_width}x$screen_height.png"
xdotool key Escape
wait_gone "Please choose a file"
xdotool key F1
wait_for_title "XMF Convertor" || fail "F1 did not show the convertor again"
settle
expect_silence "when a file dialog was opened and cancelled"

# The window manager's close key: the program quits.
xdotool key alt+F4
expect_quit
expect_silence "when it quit"
echo "restored to ${width}x$height and maximised again; shrunk to ${small_width}x$small_height" \
  "and to its minimum ${min_width}x$min_height; help and a file dialog opened and closed quietly"

# drive_program.sh: sourced by the scripts that use the program as a user
# would, on the private X server of tests/authoring/run_with_display.sh
# (DISPLAY and XDG_CONFIG_HOME are that server's and that run's own). Every
# wait has a deadline and names what it awaited when it gives up.

# Positions of the menu titles on the bar while the DLS editor is shown...
file_menu=19
view_menu=103
tool_menu=148
help_menu=192
# ...and while the convertor is shown.
convertor_view_menu=23

program_pid=

# fail MESSAGE: says what failed and ends the script (e2e_session.sh also
# keeps the screen and shows the program's log).
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# poll SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds (status
# 0), for at most SECONDS of wall time; once the program has ended meanwhile,
# COMMAND has one last try.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null; then
      "$@"
      return
    fi
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# wait_until WHAT SECONDS COMMAND...: polls COMMAND for SECONDS and fails the
# script, naming WHAT it waited for, when it never held.
wait_until() {
  local what=$1 seconds=$2
  shift 2
  poll "$seconds" "$@" || fail "waited $seconds s for $what"
}

# title_shown TITLE: a window titled TITLE is mapped.
title_shown() {
  xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

# title_gone TITLE: no window titled TITLE is mapped.
title_gone() {
  ! title_shown "$1"
}

# program_ended: the program's process is gone.
program_ended() {
  ! kill -0 "$program_pid" 2>/dev/null
}

# menu_shown: one of the program's pop-up menus is mapped (the toolkit maps
# it once it holds the keyboard, so keys pressed from then on reach it).
menu_shown() {
  local window
  for window in $(xdotool search --onlyvisible --class '^Melvane$' 2>/dev/null); do
    xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU &&
      return 0
  done
  return 1
}

menu_gone() {
  ! menu_shown
}

# main_thread_ticks: the CPU time (in clock ticks) that the main thread of the
# process owning the program's windows has used so far.
main_thread_ticks() {
  local window pid
  window=$(xdotool search --onlyvisible --class '^Melvane$' 2>/dev/null | head -1)
  [ -n "$window" ] || return 1
  pid=$(xdotool getwindowpid "$window" 2>/dev/null) || return 1
  # The fields after the command's name, which ends at the last ")".
  sed 's/.*) //' "/proc/$pid/task/$pid/stat" 2>/dev/null | awk '{ print $12 + $13 }'
}

# program_idle: the program's main thread, which handles every window event,
# timer and queued call, used at most one clock tick over a second: it has
# dealt with all it was given and drawn the result.
program_idle() {
  local before after
  before=$(main_thread_ticks) || return 1
  sleep 1
  after=$(main_thread_ticks) || return 1
  [ -n "$before" ] && [ -n "$after" ] && [ $((after - before)) -le 1 ]
}

# settle: waits up to 60 s for the program to go idle. Only where the
# program's own windows show: GTK's file chooser keeps the main thread
# waking up sixty times a second while it shows (a bare GTK program's
# chooser does the same), so there the picture's rest is awaited instead.
settle() {
  wait_until "the program to go idle" 60 program_idle
}

# screen_steady: the screen's picture is the same twice, half a second
# apart.
screen_steady() {
  local before after
  before=$(xwd -root -silent | md5sum)
  sleep 0.5
  after=$(xwd -root -silent | md5sum)
  [ "$before" = "$after" ]
}

# wait_drawn WHAT: waits up to 60 s for the screen to stop changing, naming
# WHAT was being drawn when it does not.
wait_drawn() {
  wait_until "$1 to be drawn" 60 screen_steady
}

# window_titled TITLE: the id of the first mapped window titled TITLE.
window_titled() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1
}

# press_in TITLE KEY: presses KEY in the window titled TITLE, which is given
# the keyboard first: without a window manager keys go to the window under
# the pointer, which may be another one.
press_in() {
  local window
  window=$(window_titled "$1")
  [ -n "$window" ] || fail "no window titled \"$1\" to press $2 in"
  xdotool windowfocus --sync "$window" key "$2"
}

# close_window TITLE: closes the window titled TITLE as a window manager's
# close box does (a window that has no close key of its own, such as the
# help, has nothing else without one) and waits up to 60 s for it to go.
close_window() {
  local window
  window=$(window_titled "$1")
  [ -n "$window" ] || fail "no window titled \"$1\" to close"
  python3 "$(dirname "${BASH_SOURCE[0]}")/close_window.py" "$window"
  wait_until "the window titled \"$1\" to close" 60 title_gone "$1"
}

# click X Y: a click at X,Y, then waits until the program has dealt with it
# (the selection and the keyboard focus it gives are the toolkit's own and
# show nowhere outside the program).
click() {
  xdotool mousemove "$1" "$2" click 1
  settle
}

# steady_text_cursors: the toolkit's text cursors do not blink in programs
# started from now on (their settings are read from XDG_CONFIG_HOME): a
# picture shows the same whenever it is taken, and a picture that stops
# changing has been drawn.
steady_text_cursors() {
  mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
  printf '[Settings]\ngtk-cursor-blink=false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
}

# start_program LOG PROGRAM ARGS...: starts the program in the folder of LOG,
# in the DLS editor, without splash screen or start-up collection, and waits
# for its window; program_pid is its process.
start_program() {
  local log=$1
  shift
  mkdir -p "$XDG_CONFIG_HOME/Melvane"
  printf '[Display]\nSplash=0\nView=1\n[General]\nFile=0\n' >"$XDG_CONFIG_HOME/Melvane/Melvane.conf"
  (cd "$(dirname "$log")" && exec "$@") >"$log" 2>&1 &
  program_pid=$!
  wait_window "DLS Editor"
}

# wait_window TITLE: waits up to 60 s for a window whose title matches, then
# for the program to have drawn it and gone idle.
wait_window() {
  wait_until "a window titled \"$1\"" 60 title_shown "$1"
  settle
}

# save_screen PNG: what the screen shows.
save_screen() {
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$1"
}

# open_menu X: opens the menu whose title is at X on the bar.
open_menu() {
  xdotool mousemove "$1" 12 click 1
  wait_until "the menu at $1 on the bar to open" 60 menu_shown
}

# choose_in_menu N: runs the N-th item of the open menu (separators and
# disabled items are skipped) and waits for the menu to close; N=last takes
# its last item.
choose_in_menu() {
  if [ "$1" = last ]; then
    xdotool key Up
  else
    for _ in $(seq "$1"); do xdotool key --delay 120 Down; done
  fi
  xdotool key Return
  wait_until "the menu to close" 60 menu_gone
}

# menu X N: opens the menu whose title is at X on the bar and runs its N-th
# item (or its last one for N=last).
menu() {
  open_menu "$1"
  choose_in_menu "$2"
}

#!/usr/bin/env bash
# screenshots.sh FOLDER: starts the installed program (or the one that
# MELVANE_PROGRAM names) on a private X server, drives it from the keyboard as
# a user would, and writes one PNG per view and dialog into FOLDER: the DLS
# editor with the sample collection, the convertor with files, Preferences,
# Properties, the Tesk 4.4 dialog, the XMF extractor and the About box.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
program=${MELVANE_PROGRAM:-$root/install/bin/Melvane}
[ -x "$program" ] || { echo "no program at $program: run scripts/run.sh first, or set MELVANE_PROGRAM" >&2; exit 1; }
for tool in Xvfb xdotool xwd xwdtopnm pnmtopng csvmidi; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done
mkdir -p "$1"
out=$(cd "$1" && pwd)
work=$(mktemp -d)
server=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")" GDK_BACKEND=x11 GTK_THEME=Adwaita LC_ALL=C.UTF-8
export NO_AT_BRIDGE=1 XDG_CONFIG_HOME="$work/config" MELVANE_WAVE_OUTPUT=silent
mkdir -p "$XDG_CONFIG_HOME/Melvane"
printf '[Display]\nSplash=0\nView=1\n[General]\nFile=0\n' >"$XDG_CONFIG_HOME/Melvane/Melvane.conf"

# A short song for the convertor's list.
cat >"$work/song.csv" <<'CSV'
0, 0, Header, 0, 1, 480
1, 0, Start_track
1, 0, Tempo, 500000
1, 0, Note_on_c, 0, 60, 100
1, 480, Note_off_c, 0, 60, 0
1, 480, End_track
0, 0, End_of_file
CSV
csvmidi "$work/song.csv" "$work/song.mid"
sample=$(dirname "$program")/../share/melvane/DLS\ Samples/DLS\ Bellhaven\ 1.0.dls

(cd "$work" && exec "$program" "$work/song.mid" "$sample") >"$work/program.log" 2>&1 &
program_pid=$!

# Waits for a window whose title matches, then gives it time to paint.
wait_window() {
  xdotool search --sync --onlyvisible --name "$1" >/dev/null
  sleep 1.5
}
shoot() {
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/$1.png"
  echo "$out/$1.png"
}
# Opens the menu whose title is at x on the menu bar and runs its n-th item
# (separators and disabled items are skipped).
menu() {
  xdotool mousemove "$1" 12 click 1
  sleep 0.8
  for _ in $(seq "$2"); do xdotool key --delay 120 Down; done
  xdotool key Return
}
# Menu titles on the bar while the DLS editor is shown.
file_menu=19
view_menu=103
tool_menu=148
help_menu=192
# and while the convertor is shown.
convertor_view_menu=23
close_dialog() {
  xdotool key Escape
  sleep 0.8
}

wait_window "DLS Editor"
xdotool mousemove 0 1000
shoot editor
menu $tool_menu 2
wait_window "Melvane Preference"
shoot preferences
close_dialog
menu $file_menu 7
sleep 2
shoot tesk_conversion
close_dialog
menu $view_menu 1
sleep 2
shoot convertor
menu $convertor_view_menu 1
sleep 2
# The dialogs that stay open come last: Properties (from the collection's
# context menu, whose last entry it is) and About are modeless; the
# extractor closes only with its window's close box.
xdotool mousemove 130 82 click 3
sleep 1
xdotool key --delay 150 Up Return
sleep 2
shoot properties
menu $help_menu 1
sleep 2
shoot about
menu $tool_menu 1
sleep 2
shoot extractor
echo "screenshots in $out"

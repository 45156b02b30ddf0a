#!/usr/bin/env bash
# screenshots.sh FOLDER: starts the installed program (or the one that
# MELVANE_PROGRAM names) on a private X server, drives it with the mouse and
# keyboard as a user would, and writes one PNG per view and dialog into
# FOLDER: the DLS editor with the sample collection, the convertor with files,
# Preferences, Properties, the Tesk 4.4 dialog, the XMF extractor and the
# About box. (The NRV dialog has no menu entry, key or button; its tests
# write its picture.)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
program=${MELVANE_PROGRAM:-$root/install/bin/Melvane}
if [ -z "${MELVANE_ON_PRIVATE_DISPLAY:-}" ]; then
  [ -x "$program" ] || { echo "no program at $program: run scripts/run.sh first, or set MELVANE_PROGRAM" >&2; exit 1; }
  for tool in Xvfb xdotool xwd xwdtopnm pnmtopng csvmidi; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
  done
  exec env MELVANE_ON_PRIVATE_DISPLAY=1 "$root/tests/authoring/run_with_display.sh" bash "$0" "$@"
fi
source "$root/scripts/drive_program.sh"
mkdir -p "$1"
out=$(cd "$1" && pwd)
work=$(mktemp -d)
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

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

shoot() {
  save_screen "$out/$1.png"
  echo "$out/$1.png"
}
close_dialog() {
  xdotool key Escape
  sleep 0.8
}

start_program "$work/program.log" "$program" "$work/song.mid" "$sample"
xdotool mousemove 0 1000
shoot editor
menu $tool_menu 2
wait_window "Melvane Preference"
shoot preferences
close_dialog
menu $file_menu 7
shoot tesk_conversion
close_dialog
menu $view_menu 1
shoot convertor
menu $convertor_view_menu 1
# The dialogs that stay open come last: Properties (from the collection's
# context menu, whose last entry it is) and About are modeless; the
# extractor closes only with its window's close box.
xdotool mousemove 130 82 click 3
sleep 1
xdotool key --delay 150 Up Return
sleep 2
shoot properties
menu $help_menu 1
shoot about
menu $tool_menu 1
shoot extractor
echo "screenshots in $out"

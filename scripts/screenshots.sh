#!/usr/bin/env bash
# screenshots.sh FOLDER: starts the installed program (or the one that
# MELVANE_PROGRAM names) on private X servers of a laptop's and a full-HD
# screen (1366x768 and 1920x1080), drives it with the mouse and keyboard as
# a user would, and writes one PNG per view and dialog into FOLDER/<screen>:
# the DLS editor with the sample collection (an instrument, its
# articulation, a region and its wave selected, the region map and keyboard
# in view, the wave page as it opens), the convertor after a conversion and
# while playing, the help window, Preferences, Properties, the Tesk 4.4
# dialog, Save As, the XMF extractor and the About box. (The NRV dialog has
# no menu entry, key or button; its tests write its picture.)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
program=${MELVANE_PROGRAM:-$root/install/bin/Melvane}
if [ -z "${MELVANE_ON_PRIVATE_DISPLAY:-}" ]; then
  [ -x "$program" ] || { echo "no program at $program: run scripts/run.sh first, or set MELVANE_PROGRAM" >&2; exit 1; }
  for tool in Xvfb xdotool xwd xwdtopnm pnmtopng csvmidi python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
  done
  for screen in 1366x768 1920x1080; do
    env MELVANE_ON_PRIVATE_DISPLAY=1 MELVANE_SCREEN=$screen \
      "$root/tests/authoring/run_with_display.sh" bash "$0" "$1/$screen"
  done
  exit 0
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

# A song of eight seconds for the convertor's list and player.
cat >"$work/song.csv" <<'CSV'
0, 0, Header, 0, 1, 480
1, 0, Start_track
1, 0, Tempo, 500000
1, 0, Note_on_c, 0, 60, 100
1, 7680, Note_off_c, 0, 60, 0
1, 7680, End_track
0, 0, End_of_file
CSV
csvmidi "$work/song.csv" "$work/song.mid"
sample=$(dirname "$program")/../share/melvane/DLS\ Samples/DLS\ Bellhaven\ 1.0.dls

shoot() {
  save_screen "$out/$1.png"
  echo "$out/$1.png"
}
# close_dialog TITLE: Escape in the dialog titled TITLE, which must go; then
# the program has dealt with what showed again.
close_dialog() {
  press_in "$1" Escape
  wait_until "the \"$1\" dialog to close" 60 title_gone "$1"
  settle
}

# The pane scrolls on a small screen: the wheel over it (right of its
# groups, where no choice takes the wheel for itself) brings the region map
# and the keyboard into view. The pointer then rests on the tree's empty
# part, where it shows no tooltip.
scroll_pane_down() {
  xdotool mousemove $(($(xdotool getdisplaygeometry | cut -d' ' -f1) - 12)) 400
  for _ in $(seq 12); do xdotool click 5; done
  xdotool mousemove 150 700
  settle
}
# Tree keys, one at a time, each given time to fill the editor.
tree_keys() {
  for key in "$@"; do
    xdotool key "$key"
    settle
  done
}

steady_text_cursors
start_program "$work/program.log" "$program" "$work/song.mid" "$sample"
xdotool mousemove 150 700
shoot editor
# The collection, its instrument list, the first instrument.
click 130 80
tree_keys Right Down Right Down
shoot editor_instrument
tree_keys Right Down
shoot editor_articulation
# The instrument's region list, its first region.
tree_keys Down Right Down
scroll_pane_down
shoot editor_region
# The region's wave, the first of the wave list: the wave page opens at its
# top, though the region's page was scrolled down.
tree_keys End Right Down
shoot editor_wave_opened
scroll_pane_down
shoot editor_wave

menu $tool_menu 2
wait_window "Melvane Preference"
shoot preferences
close_dialog "Melvane Preference"
menu $file_menu 7
wait_window "Convert DLS to Tesk 4.4 compatible"
shoot tesk_conversion
close_dialog "Convert DLS to Tesk 4.4 compatible"
xdotool key ctrl+shift+s
wait_until "the Save As dialog to open" 60 title_shown "Please choose a file"
wait_drawn "the Save As dialog"
shoot save_as
close_dialog "Please choose a file"

# The convertor: the sample collection and the song selected, converted,
# then the XMF file played. Its lists and buttons keep their places at
# every screen size.
menu $view_menu 1
wait_window "XMF Convertor"
shoot convertor
click 200 206
click 40 495
xdotool mousemove 283 98 click 1
xmf_written() { [ -s "$work/song.mxmf" ]; }
wait_until "the Mobile XMF file to be written" 60 xmf_written
xdotool mousemove 700 600
settle
shoot convertor_converted
xdotool mousemove 487 70 click 1
# The song plays for a while before the picture: a time, not a state.
sleep 1.2
xdotool mousemove 700 600
shoot convertor_playing
click 487 70
menu $convertor_view_menu 1
wait_window "DLS Editor"

# The help opens at the top left without a window manager, over the menu
# bar: it goes before the menus are used again.
xdotool key ctrl+F1
xdotool mousemove 1000 700
wait_window "Help: Melvane"
shoot help
close_window "Help: Melvane"
settle

# The dialogs that stay open come last: Properties (from the collection's
# context menu, whose last entry it is) and About are modeless; the
# extractor closes only with its window's close box.
xdotool mousemove 130 82 click 3
wait_until "the collection's context menu to open" 60 menu_shown
choose_in_menu last
wait_window "Collection properties"
shoot properties
menu $help_menu 1
wait_window "About Melvane"
shoot about
menu $tool_menu 1
wait_window "XMF content extractor"
shoot extractor
echo "screenshots in $out"

#!/usr/bin/env bash
# Checks a surface's quality as a user would, with keyboard and mouse on a private X server:
# curvature combs on the wave, isophotes and highlight lines over the shading, a fixed range
# for a map, Set as Reference then a drag and the Deviation map (and every point nudged, then
# undone), and a double click that moves the evaluation point.
#
# usage: quality.sh VELORIN VELORIN_TOOL [FOLDER_FOR_FAILED_SCREENSHOTS]
set -uo pipefail

. "$(dirname "$0")/lib.sh" "$@"

examples=$(cd "$here/../../examples" && pwd)

# ---- the view, found while it is empty and grey ----
step=start
start_editor
main=$(window "Untitled - Velorin") || fail "the main window did not appear"
until_true 100 grey_view_found || fail "no grey view appeared"
[[ $view =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]
centre_x=$((BASH_REMATCH[3] + BASH_REMATCH[1] / 2))
centre_y=$((BASH_REMATCH[4] + BASH_REMATCH[2] / 2))
corner_x=$((BASH_REMATCH[3] + 5))
corner_y=$((BASH_REMATCH[4] + 5))

focus_main
xdotool key ctrl+o
type_path Open "$examples/wave.dat"
expect_title "wave.dat - Velorin"
sleep 0.5

# The Analysis submenu of View: analysis KEY chooses the entry with that mnemonic.
analysis() {
    focus_main
    xdotool key alt+v
    sleep 0.3
    xdotool key y
    sleep 0.3
    xdotool key "$1"
    sleep 0.5
}
# near SHOT R,G,B: pixels of the view within 12 % of that colour (the maps are lit, so they
# shade their colours).
near() {
    convert "$work/$1.png" -crop "$view" +repage -fuzz 12% -fill black +opaque "rgb($2)" \
        -fill white -opaque "rgb($2)" -format '%[fx:round(mean*w*h)]' info:
}
curve_pixels() {
    echo $(($(count "$1" 255,255,0) + $(count "$1" 0,255,255)))
}

# ---- curvature combs ----
step=combs
shot plain
focus_main
xdotool key c
sleep 0.5
shot combs
[ "$(curve_pixels combs)" -gt $(($(curve_pixels plain) + 1000)) ] ||
    fail "C drew no combs: $(curve_pixels plain) curve pixels before, $(curve_pixels combs) after"
echo "ok: combs on the wave ($(curve_pixels plain) -> $(curve_pixels combs) curve pixels)"
xdotool key c
sleep 0.3

# ---- isophotes and highlight lines over the shading ----
step=light-lines
xdotool key s
sleep 0.5
shot shaded
analysis o
shot isophotes
lines=$(count isophotes 20,20,20)
[ "$lines" -gt 300 ] || fail "the isophotes show $lines dark pixels"
analysis h
shot highlights
highlight=$(count highlights 20,20,20)
[ "$highlight" -gt 300 ] || fail "the highlight lines show $highlight dark pixels"
[ "$(differing isophotes highlights)" -gt 500 ] || fail "highlight lines look like isophotes"
echo "ok: isophotes ($lines line pixels) and highlight lines ($highlight) over the shading"

# ---- a fixed range for the Gaussian map ----
step=range
analysis g
shot gaussian
analysis a
dialog "Analysis Range"
# Automatic is checked: off, then the two boxes.
xdotool key space
sleep 0.2
xdotool key Tab
xdotool key ctrl+a
xdotool type --delay 10 "0"
xdotool key Tab
xdotool key ctrl+a
xdotool type --delay 10 "1e-9"
xdotool key Return
closed "Analysis Range"
sleep 0.5
shot fixed
# The wave's K is of both signs: everything below 0 now takes the blue end colour.
[ "$(near fixed 33,102,172)" -gt $(($(near gaussian 33,102,172) + 5000)) ] ||
    fail "the fixed range did not colour the map's low end ($(near gaussian 33,102,172) -> $(near fixed 33,102,172))"
echo "ok: a fixed range [0, 1e-9] colours K < 0 in the end colour"

# ---- Set as Reference, a drag, and the Deviation map ----
step=deviation
focus_main
# The last entry of the Surfaces menu, one step up from the first.
xdotool key alt+h
sleep 0.3
xdotool key Right
sleep 0.3
xdotool key Up Return
sleep 0.3
analysis d
shot reference
# Nothing deviates yet: the map shows its neutral middle colour, no end colour.
[ "$(near reference 178,24,43)" -lt 50 ] && [ "$(near reference 33,102,172)" -lt 50 ] ||
    fail "the surface deviates from itself"
drag_point reference last
sleep 0.5
shot dragged
ends=$(($(near dragged 178,24,43) + $(near dragged 33,102,172)))
[ "$ends" -gt 50 ] || fail "the deviation map shows no deviation after the drag ($ends)"
echo "ok: the deviation map after a drag ($ends pixels in the end colours)"
# Every point nudged: the reference stops following the points one by one and keeps a grid of its
# own. Undo gives back the surface it was set from, with nothing deviating.
focus_main
xdotool key ctrl+z
sleep 0.5
shot undone
[ "$(near undone 178,24,43)" -lt 50 ] && [ "$(near undone 33,102,172)" -lt 50 ] ||
    fail "after Undo the surface still deviates from its reference"
xdotool key ctrl+a
sleep 0.3
xdotool key Left Left Left
sleep 0.5
shot nudged
everywhere=$(($(near nudged 178,24,43) + $(near nudged 33,102,172)))
[ "$everywhere" -gt "$ends" ] ||
    fail "nudging every point shows less deviation ($everywhere) than one dragged point ($ends)"
xdotool key ctrl+z
sleep 0.5
shot nudge-undone
[ "$(near nudge-undone 178,24,43)" -lt 50 ] && [ "$(near nudge-undone 33,102,172)" -lt 50 ] ||
    fail "after the nudge's Undo the surface still deviates from its reference"
xdotool key Escape
sleep 0.3
echo "ok: every point nudged deviates ($everywhere pixels in the end colours), and Undo gives none"

# ---- a double click moves the evaluation point ----
step=double-click
analysis n
lines_before=$(grep -c "Double click" "$work/stderr")
xdotool mousemove "$corner_x" "$corner_y" click --repeat 2 --delay 80 1
sleep 0.5
[ "$(grep -c "Double click" "$work/stderr")" -eq "$lines_before" ] ||
    fail "a double click on the background moved the evaluation point"
shot before-click
xdotool mousemove $((centre_x + 40)) $((centre_y + 30)) click --repeat 2 --delay 80 1
sleep 0.5
until_true 10 grep -q "Double click. Eval point now" "$work/stderr" ||
    fail "the double click on the surface did not move the evaluation point"
shot after-click
[ "$(differing before-click after-click)" -gt 100 ] || fail "the frame did not move"
echo "ok: $(grep "Double click" "$work/stderr" | tail -n 1)"

step=exit
focus_main
xdotool key ctrl+q
# The drag made the document modified: Discard.
if window "Velorin" >/dev/null; then
    xdotool key alt+d 2>/dev/null
fi
sleep 1
echo "ok: quality session"

#!/usr/bin/env bash
# A surface from measured points, as a person makes one: File, Import Points of a grid file, Fit
# by interpolation, the surface through the grey dots; then Surfaces, Rebuild to fewer points
# with Preview, OK, the points coloured by their deviation from it, and Ctrl+Z back.
#
# usage: fitting.sh VELORIN VELORIN_TOOL [FOLDER_FOR_FAILED_SCREENSHOTS]
set -uo pipefail

. "$(dirname "$0")/lib.sh" "$@"

# A 16 x 12 grid of a gentle wave, 10 units across, with a header line.
points="$work/probe.xyz"
awk 'BEGIN { print "x y z"
    for (j = 0; j < 12; j++) {
        for (i = 0; i < 16; i++)
            printf "%.6f %.6f %.6f\n", i * 10 / 15 - 5, j * 8 / 11 - 4, sin(i * 0.4) * cos(j * 0.3)
        print ""
    } }' >"$points"

step=start
start_editor
main=$(window "Untitled - Velorin") || fail "the main window did not appear"
until_true 100 grey_view_found || fail "no grey view appeared"

# ---- File, Import Points; the Fit Surface dialog; OK interpolates ----
step=import-points
focus_main
xdotool key alt+f
sleep 0.3
xdotool key p
type_path Open "$points"
dialog "Fit Surface"
shot fit-dialog
xdotool key Return
closed "Fit Surface"
expect_title "Untitled* - Velorin"
fitted() {
    shot fitted
    [ "$(count fitted 150,150,150)" -gt 50 ] && [ "$(count fitted 255,255,0)" -gt 200 ] &&
        [ "$(blobs fitted | wc -l)" -ge 100 ]
}
until_true 50 fitted || fail "no grey dots, curves and 16 x 12 control points after the fit" \
    "(grey $(count fitted 150,150,150), yellow $(count fitted 255,255,0)," \
    "points $(blobs fitted | wc -l))"
echo "ok: Import Points and Fit: $(blobs fitted | wc -l) control points over the grey dots"

# ---- Surfaces, Rebuild to 6 x 5 with Preview; OK; Ctrl+Z ----
step=rebuild
focus_main
xdotool key alt+h
sleep 0.3
xdotool key Right
sleep 0.3
xdotool key b
dialog "Rebuild"
# Orders U, V, then the control points U, V.
xdotool key Tab Tab ctrl+a
xdotool type "6"
xdotool key Tab ctrl+a
xdotool type "5"
xdotool key alt+p
sleep 1
shot rebuild-preview
gone "Rebuild" && fail "Preview closed the dialog"
xdotool key Return
closed "Rebuild"
rebuilt() {
    shot rebuilt
    # The 30 control points, and the red tangent of the evaluation point's frame.
    local n
    n=$(blobs rebuilt | wc -l)
    [ "$n" -ge 30 ] && [ "$n" -le 40 ]
}
until_true 50 rebuilt || fail "not 6 x 5 control points after Rebuild ($(blobs rebuilt | wc -l))"
[ "$(count rebuilt 150,150,150)" -gt 50 ] || fail "the points went with the rebuild"
echo "ok: Rebuild to 6 x 5 with Preview"

# ---- View, Analysis, Deviation: the points measured against the rebuilt surface ----
step=deviation
focus_main
xdotool key alt+v
sleep 0.3
xdotool key y
sleep 0.3
xdotool key d
sleep 0.5
# near SHOT R,G,B: pixels of the view's upper half (above the legend) within 12 % of that
# colour.
near() {
    local size=${view%%+*}
    local top="${size%x*}x$((${size#*x} / 2))+${view#*+}"
    convert "$work/$1.png" -crop "$top" +repage -fuzz 12% -fill black +opaque "rgb($2)" \
        -fill white -opaque "rgb($2)" -format '%[fx:round(mean*w*h)]' info:
}
coloured() {
    shot deviation
    # The dots take the map's colours (the farthest its red and blue ends) and none stays grey.
    [ "$(count deviation 150,150,150)" -lt 20 ] &&
        [ $(($(near deviation 178,24,43) + $(near deviation 33,102,172))) -gt 10 ]
}
until_true 50 coloured || fail "the points are not coloured by their deviation" \
    "(grey $(count deviation 150,150,150), ends" \
    "$(($(near deviation 178,24,43) + $(near deviation 33,102,172))))"
echo "ok: Deviation colours the points by their distance from the rebuilt surface" \
    "($(($(near deviation 178,24,43) + $(near deviation 33,102,172))) pixels in the end colours)"
# Surfaces, Set as Reference (the menu's last entry): the surface measured against itself, the
# dots grey again; Set Points as Reference (the one above it) brings their colours back.
surfaces_item 1 Up
sleep 0.5
grey_again() {
    shot surface-reference
    [ "$(count surface-reference 150,150,150)" -gt 50 ] &&
        [ $(($(near surface-reference 178,24,43) + $(near surface-reference 33,102,172))) -lt 10 ]
}
until_true 50 grey_again || fail "Set as Reference left the points coloured" \
    "(grey $(count surface-reference 150,150,150))"
surfaces_item 2 Up
sleep 0.5
until_true 50 coloured || fail "Set Points as Reference did not colour the points again"
echo "ok: Set as Reference measures the surface, Set Points as Reference the points again"
# Back to the plain view for the undo.
focus_main
xdotool key alt+v
sleep 0.3
xdotool key y
sleep 0.3
xdotool key n
sleep 0.5

step=undo
focus_main
xdotool key ctrl+z
undone() {
    shot undone
    [ "$(blobs undone | wc -l)" -ge 100 ]
}
until_true 50 undone || fail "Ctrl+Z did not bring the 16 x 12 surface back"
echo "ok: Ctrl+Z brings the interpolated surface back"
echo "e2e fitting: all steps passed"

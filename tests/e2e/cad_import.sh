#!/usr/bin/env bash
# Imports real CAD files as a user would: File > Import of a part of 22 faces, the face list
# with the first B-spline face selected, another face taken and drawn; then a file with
# unreadable text styles, which imports with a note. Skipped (77) without the samples beside the
# repository (../shared/real-cad-samples).
#
# usage: cad_import.sh VELORIN VELORIN_TOOL [FOLDER_FOR_FAILED_SCREENSHOTS]
set -uo pipefail

samples="$(cd "$(dirname "$0")/../../.." && pwd)/shared/real-cad-samples"
samples=${VELORIN_CAD_SAMPLES:-$samples}
if [ ! -f "$samples/MAINBODY_FRONT.stp" ] || [ ! -f "$samples/io1-cm-214.stp" ]; then
    echo "skipped: no real CAD samples in $samples"
    exit 77
fi

. "$(dirname "$0")/lib.sh" "$@"

step=start
start_editor
main=$(window "Untitled - Velorin") || fail "the main window did not appear"
until_true 100 grey_view_found || fail "no grey view appeared"

# import FILE: File > Import..., the file typed into its dialog.
import_file() {
    focus_main
    xdotool key alt+f
    sleep 0.3
    xdotool key i
    type_path Import "$1"
}

# bar SHOT: the top edge and height of the list's highlighted row, "Y H".
bar() {
    # The style's highlight blue, which varies a little as the list gains focus.
    convert "$work/$1.png" -fuzz 6% -fill black +opaque "rgb(49,143,202)" -fill white \
        -opaque "rgb(49,143,202)" -fuzz 0 -define connected-components:verbose=true \
        -connected-components 4 null: 2>/dev/null |
        awk '/srgb\(255,255,255\)/ { print $4, $2 }' | sort -n | tail -n 1 | cut -d' ' -f2 |
        awk -F'[x+]' '{ print $4, $2 }'
}

# ---- a part of 22 faces: the list opens on face 6, the first B-spline face ----
step=face-list
import_file "$samples/MAINBODY_FRONT.stp"
dialog "Import Face"
shot faces-default
read -r default_y _ < <(bar faces-default)
[ -n "${default_y:-}" ] || fail "no highlighted row in the face list"
# Home selects face 1 and Down face 2, which give the rows' pitch; the default's distance from
# face 1 in rows is its face number less one.
xdotool key Home
sleep 0.3
shot faces-first
read -r first_y _ < <(bar faces-first)
xdotool key Down
sleep 0.3
shot faces-second
read -r second_y _ < <(bar faces-second)
pitch=$((second_y - first_y))
[ "$pitch" -ge 8 ] || fail "the rows of the face list are $pitch pixels apart"
row_of() { echo $((($1 - first_y + pitch / 2) / pitch + 1)); }
selected=$(row_of "$default_y")
[ "$selected" -eq 6 ] || fail "the face list opened on face $selected, not 6"
echo "ok: the face list of MAINBODY_FRONT.stp opens with face 6 selected"

# ---- face 8 instead: its 6 x 7 control points drawn ----
step=face-8
for _ in $(seq 6); do
    xdotool key Down
done
sleep 0.2
shot faces-8
read -r eighth_y _ < <(bar faces-8)
[ "$(row_of "$eighth_y")" -eq 8 ] || fail "Down did not reach face 8"
xdotool key Return
closed "Import Face"
expect_title "Untitled* - Velorin"
drawn() {
    shot face-8
    [ "$(blobs face-8 | wc -l)" -ge 30 ] && [ "$(count face-8 255,255,0)" -gt 1000 ] &&
        [ "$(count face-8 0,255,255)" -gt 1000 ]
}
until_true 50 drawn || fail "face 8 is not drawn ($(blobs face-8 | wc -l) points)"
gone Velorin || fail "an untrimmed B-spline face gave a message"
echo "ok: face 8 imported and drawn ($(blobs face-8 | wc -l) control points seen)"

# ---- a file whose text styles do not read: imported, with a note ----
step=unreadable
import_file_after_question() {
    focus_main
    xdotool key alt+f
    sleep 0.3
    xdotool key i
    # The imported surface is unsaved: Discard it (Tab from Save, then Space).
    dialog Velorin
    xdotool key Tab space
    closed Velorin
    type_path Import "$1"
}
import_file_after_question "$samples/io1-cm-214.stp"
dialog "Import Face"
xdotool key Return
closed "Import Face"
dialog Velorin
shot note
xdotool key Return
closed Velorin
imported() {
    shot io1
    [ "$(blobs io1 | wc -l)" -ge 4 ] && [ "$(count io1 255,255,0)" -gt 500 ]
}
until_true 50 imported || fail "io1-cm-214.stp was not drawn"
echo "ok: io1-cm-214.stp imports its first face, with a note on the entities that did not read"
echo "PASS"

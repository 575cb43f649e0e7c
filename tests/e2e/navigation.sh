#!/usr/bin/env bash
# Navigation as a user does it, with a window manager running: the wheel zooms about a control
# point near a corner and it stays under the cursor; a turn pivots about it; perspective with 5,
# Fit and a drag; the Middle Button mouse style; a STEP file dragged from a second X client onto
# the window; and the install for one user with its desktop entry.
#
# usage: navigation.sh VELORIN VELORIN_TOOL [FOLDER_FOR_FAILED_SCREENSHOTS]
set -uo pipefail

. "$(dirname "$0")/lib.sh" "$@"

wmpid=
spid=
stop_helpers() {
    [ -n "$spid" ] && kill "$spid" 2>/dev/null
    [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
    cleanup
}
trap stop_helpers EXIT
# VELORIN_E2E_NO_WM=1 plays it without the window manager.
if [ -z "${VELORIN_E2E_NO_WM:-}" ]; then
    openbox >"$work/openbox.log" 2>&1 &
    wmpid=$!
    sleep 0.5
fi

examples=$(cd "$here/../../examples" && pwd)

# ---- the editor on the saddle: find the view while it is empty ----
step=start
start_editor
main=$(window "Untitled - Velorin") || fail "the main window did not appear"
until_true 100 grey_view_found whole || fail "no all-grey view appeared"
[[ $view =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]
view_w=${BASH_REMATCH[1]} view_h=${BASH_REMATCH[2]} view_x=${BASH_REMATCH[3]} view_y=${BASH_REMATCH[4]}
focus_main
xdotool key ctrl+o
type_path Open "$examples/saddle.dat"
expect_title "saddle.dat - Velorin"
# points_shown SHOT N: at least N control points show (the frame covers the middle one).
points_shown() {
    shot "$1"
    [ "$(blobs "$1" | wc -l)" -ge "$2" ]
}
until_true 50 points_shown opened 24 || fail "the saddle's control points are not shown"
echo "ok: the saddle is open with its control points"

# near SHOT X Y [R]: some control point lies within R (default 3) pixels of (X, Y).
near() {
    blobs "$1" | awk -v x="$2" -v y="$3" -v r="${4:-3}" '
        { d = ($1 - x) * ($1 - x) + ($2 - y) * ($2 - y); if (d <= r * r) found = 1 }
        END { exit !found }'
}

# ---- the wheel at a corner point: it stays under the cursor ----
step=zoom-at-cursor
read -r cx cy < <(blobs opened | awk '{ print $1 - $2, $1, $2 }' | sort -n | head -n 1 |
    awk '{ print $2, $3 }')
[ -n "${cx:-}" ] || fail "no corner point"
before=$(blobs opened | wc -l)
xdotool mousemove "$cx" "$cy"
for notch in 1 2 3; do
    xdotool click 4
    sleep 0.3
    zoomed() {
        shot "zoom-$notch"
        near "zoom-$notch" "$cx" "$cy" && ! same opened "zoom-$notch"
    }
    until_true 25 zoomed || fail "after $notch notches the corner point left the cursor ($cx, $cy)"
done
# Zoomed in about the corner: some points have left the view.
[ "$(blobs zoom-3 | wc -l)" -lt "$before" ] || fail "three notches did not zoom in"
echo "ok: three wheel notches at the corner point ($cx, $cy) keep it under the cursor"

# ---- a turn starting on that point pivots about it ----
step=orbit-at-cursor
xdotool mousemove "$cx" "$cy" keydown ctrl mousedown 1
for i in $(seq 8); do
    sleep 0.05
    xdotool mousemove $((cx + 5 * i)) $((cy - 3 * i))
done
sleep 0.3
shot turning
xdotool mouseup 1 keyup ctrl
# While the turn lasts the pivot marker (white with a black rim) shows at the point.
[ "$(count turning 255,255,255)" -ge 9 ] || fail "no pivot marker while turning"
turned() {
    shot turned
    near turned "$cx" "$cy" && ! same zoom-3 turned
}
until_true 25 turned || fail "the turn did not pivot about the point under the cursor"
echo "ok: Ctrl + drag from the corner point turns about it; the marker shows while it lasts"

# ---- perspective: 5, Fit, every point inside, and a drag follows the cursor ----
step=perspective
focus_main
xdotool key 5
sleep 0.3
xdotool key f
all_back() { points_shown perspective 24; }
until_true 50 all_back || fail "Fit in perspective does not show the points"
read -r px py < <(blobs perspective | awk '{ print $1 - $2, $1, $2 }' | sort -n | head -n 1 |
    awk '{ print $2, $3 }')
drag_point perspective first
sleep 0.3
# The dragged point stays selected, green; Escape selects none, so that it is red again.
xdotool key Escape
sleep 0.2
dragged() {
    shot dragged
    near dragged $((px + 60)) $((py - 40)) 3
}
until_true 25 dragged || fail "the point dragged in perspective is not under the cursor"
expect_title "saddle.dat* - Velorin"
echo "ok: 5 and F show the saddle in perspective; a dragged point stays under the cursor"

# ---- the Middle Button style: the middle button turns, the left one still drags ----
step=middle-button
focus_main
xdotool key alt+v
sleep 0.3
xdotool key u
sleep 0.3
xdotool key m
sleep 0.3
focus_main
shot middle-before
xdotool mousemove $((view_x + view_w / 2)) $((view_y + view_h / 2)) mousedown 2
for i in $(seq 8); do
    sleep 0.05
    xdotool mousemove $((view_x + view_w / 2 + 6 * i)) $((view_y + view_h / 2 + 2 * i))
done
xdotool mouseup 2
middle_turned() {
    shot middle-after
    ! same middle-before middle-after
}
until_true 25 middle_turned || fail "the middle button did not turn the view"
xdotool key ctrl+z
sleep 0.3
expect_title "saddle.dat - Velorin"
echo "ok: in the Middle Button style the middle button turns (and changed no point)"

# ---- in that style the left button adds with Shift and removes with Ctrl ----
step=middle-select
shot select-before
before=$(blobs select-before | wc -l)
mapfile -t picks < <(blobs select-before | head -n 2)
[ "${#picks[@]}" -eq 2 ] || fail "no two control points to select"
for pick in "${picks[@]}"; do
    read -r px py <<<"$pick"
    xdotool mousemove "$px" "$py" keydown shift click 1 keyup shift
    sleep 0.2
done
added() {
    shot select-added
    [ "$(blobs select-added | wc -l)" -eq $((before - 2)) ]
}
until_true 25 added || fail "Shift + click did not add two points to the selection"
read -r px py <<<"${picks[0]}"
xdotool mousemove "$px" "$py" keydown ctrl click 1 keyup ctrl
removed() {
    shot select-removed
    [ "$(blobs select-removed | wc -l)" -eq $((before - 1)) ]
}
until_true 25 removed || fail "Ctrl + click did not take the point out of the selection"
xdotool key Escape
expect_title "saddle.dat - Velorin"
echo "ok: in the Middle Button style Shift + click adds a point to the selection, Ctrl + click takes it out"

# ---- a STEP file dragged from another client onto the window imports ----
step=drop
"$tool" convert "$examples/wave.dat" "$work/wave.step" >/dev/null || fail "no STEP file"
"$keep/velorin_drag_source" "$work/wave.step" >>"$work/stderr" 2>&1 &
spid=$!
source_window=$(window "Drag Source") || fail "the drag source did not appear"
eval "$(xdotool getwindowgeometry --shell "$source_window")"
xdotool mousemove $((X + 30)) $((Y + 30)) mousedown 1
for i in $(seq 20); do
    sleep 0.05
    xdotool mousemove $((X + 30 + (view_x + view_w / 2 - X - 30) * i / 20)) \
        $((Y + 30 + (view_y + view_h / 2 - Y - 30) * i / 20))
done
sleep 0.3
xdotool mouseup 1
expect_title "Untitled* - Velorin"
dropped() {
    shot dropped
    [ "$(blobs dropped | wc -l)" -gt 25 ]
}
until_true 50 dropped || fail "the dropped STEP file's surface is not shown"
echo "ok: a STEP file dragged from another X client onto the view imports"

# ---- the install for one user ----
step=install
build=${VELORIN_BUILD_DIR:-$keep/../..}
prefix="$work/home/.local"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -n 3 "$work/install.log")"
entry="$prefix/share/applications/velorin.desktop"
for key in "Name=Velorin" "GenericName=B-Spline Surface Editor" "Categories=Graphics;Engineering;" \
    "MimeType=model/step;model/iges;" "Exec=velorin %f"; do
    grep -qxF "$key" "$entry" || fail "the desktop entry lacks $key"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/velorin.svg" ] || fail "no scalable icon"
ls "$prefix/share/mime/packages/"velorin-*.xml >/dev/null 2>&1 ||
    grep -q 'type="model/step"' /usr/share/mime/packages/freedesktop.org.xml ||
    fail "no STEP file type"
env -u DISPLAY "$prefix/bin/velorin" --version | grep -qx "velorin [0-9.]*" ||
    fail "velorin --version"
env -u DISPLAY "$prefix/bin/velorin" --help | grep -q "^Usage: velorin \[FILE\]" ||
    fail "velorin --help"
echo "ok: cmake --install for one user: the editor, the tool, the desktop entry and icon;" \
    "--help and --version without a display"

#!/usr/bin/env bash
# What a new user does in the first hour, on a bare X server (VELORIN_E2E_WM=openbox runs it
# under that window manager instead): a menu and then a view key without a click.
#
# usage: first_hour.sh VELORIN VELORIN_TOOL [FOLDER_FOR_FAILED_SCREENSHOTS]
set -uo pipefail

. "$(dirname "$0")/lib.sh" "$@"

examples=$(cd "$here/../../examples" && pwd)
if [ -n "${VELORIN_E2E_WM:-}" ]; then
    "$VELORIN_E2E_WM" >/dev/null 2>&1 &
    sleep 1
fi

step=start
cp "$examples/wave.dat" "$work/wave.dat"
start_editor "$work/wave.dat"
main=$(window "wave.dat - Velorin") || fail "the main window did not appear"
sleep 1

# status NAME: a screenshot, and in $work/NAME-status.png the main window's bottom strip, where
# the status bar's message pane is.
status() {
    import -window "$main" "$work/$1-window.png" || fail "no screenshot of the main window"
    convert "$work/$1-window.png" -gravity SouthWest -crop 400x18+0+1 +repage \
        "$work/$1-status.png"
}
status_changed() {
    status "$2"
    local diff
    diff=$(compare -metric AE "$work/$1-status.png" "$work/$2-status.png" null: 2>&1)
    [ "${diff%% *}" != 0 ]
}

# ---- a menu opened and closed, then '=' at once: the animation's hint in the message pane ----
step=menu-then-key
focus_main
status before-menu
# View, opened with a click on its title and closed with Escape; no click in the view after it.
xdotool mousemove --window "$main" 95 8 click 1
sleep 0.5
xdotool key Escape
sleep 0.5
xdotool key equal
until_true 25 status_changed before-menu after-key ||
    fail "'=' after a menu closed with Escape did not start the animation"
# The same after a command chosen from a menu with the keyboard: View, Fit.
xdotool key alt+v
sleep 0.3
xdotool key f
sleep 0.5
status before-s
xdotool key s
shaded_now() {
    status shaded-key
    convert "$work/before-s-window.png" -gravity Center -crop 300x200+0+0 +repage "$work/a.png"
    convert "$work/shaded-key-window.png" -gravity Center -crop 300x200+0+0 +repage "$work/b.png"
    local diff
    diff=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
    [ "${diff%% *}" -gt 10000 ]
}
until_true 25 shaded_now || fail "S after View, Fit did not shade the surface"
echo "ok: '=' after a menu closed with Escape, and S after View > Fit, work without a click"
# Surfaces, Stop Animation: the wheel moves the evaluation point only while nothing animates.
surfaces_item 4

# refused NAME WHAT: Return in dialog NAME brings a message box ("Velorin"), which Return closes;
# the dialog must still be open after it.
refused() {
    xdotool key Return
    local box
    box=$(window Velorin) || fail "no message for $2"
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
    until_true 50 gone Velorin || fail "the message about $2 did not close"
    sleep 0.3
    gone "$1" && fail "the $1 dialog closed on $2"
}

# ---- Surface Attributes: a knot vector that decreases is refused and the dialog stays open ----
step=decreasing-knots
surfaces_item 0
dialog Globals
# A click into the Knots U box, the long box below Order U.
xdotool mousemove --window "$(window Globals)" 300 70 click 1
sleep 0.2
xdotool key ctrl+a
xdotool type "0 0 0 0 1 0.5 1 1 1 1 1 1"
refused Globals "a decreasing knot vector"
dialog Globals
xdotool key Escape
closed Globals
expect_title "wave.dat - Velorin"
echo "ok: Surface Attributes refuses knots that decrease and stays open; Escape leaves the surface as it was"

# ---- Insert Knot U: a value outside the domain is refused over the dialog, which stays open ----
step=insert-knot-refused
surfaces_item 1
dialog "Insert Knot"
# The value box has the focus, offering the middle of the widest span.
xdotool key ctrl+a
xdotool type 7
refused "Insert Knot" "a knot outside the domain"
dialog "Insert Knot"
xdotool key Escape
closed "Insert Knot"
expect_title "wave.dat - Velorin"
echo "ok: Insert Knot refuses 7 over the dialog, which stays open until Escape"

# ---- the U pane after Reverse U: the point moved by the wheel, then mirrored ----
step=panes-after-reverse
# panes NAME: the right end of the status bar, where the U and V panes are.
panes() {
    import -window "$main" "$work/$1-window.png" || fail "no screenshot of the main window"
    convert "$work/$1-window.png" -gravity SouthEast -crop 300x18+20+1 +repage "$work/$1-panes.png"
}
panes_changed() {
    panes "$2"
    local diff
    diff=$(compare -metric AE "$work/$1-panes.png" "$work/$2-panes.png" null: 2>&1)
    [ "${diff%% *}" != 0 ]
}
focus_main
panes centre
xdotool mousemove --window "$main" 450 350 keydown ctrl click 4 click 4 click 4 keyup ctrl
until_true 25 panes_changed centre wheeled || fail "Ctrl + wheel did not change the U pane"
surfaces_item 8
until_true 25 panes_changed wheeled reversed || fail "the U pane did not follow Reverse U"
expect_title "wave.dat* - Velorin"
echo "ok: the U pane follows Ctrl + wheel and then Reverse U"

# ---- a restart brings back the window's size and Shaded ----
step=restart
focus_main
xdotool key ctrl+z
expect_title "wave.dat - Velorin"
xdotool windowsize "$main" 760 560
sleep 0.5
focus_main
# Shaded since S in the first step.
import -window "$main" "$work/before-restart.png"
eval "$(xdotool getwindowgeometry --shell "$main")"
before_size="${WIDTH}x$HEIGHT"
xdotool key ctrl+q
until_true 50 gone "wave.dat - Velorin" || fail "Ctrl+Q did not close the editor"
wait "$vpid" 2>/dev/null
start_editor "$work/wave.dat"
main=$(window "wave.dat - Velorin") || fail "the editor did not start again"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "${WIDTH}x$HEIGHT" = "$before_size" ] ||
    fail "the window came back at ${WIDTH}x$HEIGHT, not $before_size"
# shaded_centre SHOT: the centre of the view shows the lit surface, hardly any background grey.
shaded_centre() {
    convert "$work/$1.png" -gravity Center -crop 200x150+0+0 +repage -fill black \
        +opaque "rgb(191,191,191)" -fill white -opaque "rgb(191,191,191)" \
        -format '%[fx:round(mean*w*h)]' info: >"$work/grey"
    [ "$(cat "$work/grey")" -lt 3000 ]
}
shaded_centre before-restart || fail "the surface is not shaded before the restart"
restored_shaded() {
    import -window "$main" "$work/after-restart.png"
    shaded_centre after-restart
}
until_true 25 restored_shaded || fail "the view after the restart is not the shaded one before it"
grep -q "Shaded=true" "$work/config/Local AppWizard-Generated Applications/Velorin.conf" ||
    fail "Shaded is not kept in the settings"
echo "ok: after Ctrl+Q and a new start the window is $before_size again and the surface shaded"

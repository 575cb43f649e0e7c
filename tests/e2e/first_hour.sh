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

#!/usr/bin/env bash
# A large surface stays interactive: seen whole and turned, its control points fill their place;
# a drag, a turn right after it, undo and redo, while the recovery copy is written behind the
# work; a logout (SIGTERM) during the work leaves a whole copy that the tool reads, and the next
# start offers it. On a bare X server (VELORIN_E2E_WM=openbox runs it under that window manager).
#
# usage: big_surface.sh VELORIN VELORIN_TOOL [FOLDER_FOR_FAILED_SCREENSHOTS]
set -uo pipefail

. "$(dirname "$0")/lib.sh" "$@"

if [ -n "${VELORIN_E2E_WM:-}" ]; then
    "$VELORIN_E2E_WM" >/dev/null 2>&1 &
    sleep 1
fi

side=${VELORIN_E2E_BIG_SIDE:-300}

step=make-file
big="$work/big.dat"
# A bicubic side x side surface: a gentle relief over the unit grid, default knots.
awk -v n="$side" 'BEGIN {
    print "4 4"
    print "points[" n "][" n "] = "
    for (j = 0; j < n; j++) {
        for (i = 0; i < n; i++) printf "%d %d %.6f\n", i, j, sin(0.7 * i) * cos(1.3 * j)
        print ""
    }
}' >"$big"
[ "$("$tool" check "$big")" = ok ] || fail "the generated surface does not check"

step=open
start_editor "$big"
main=$(window "big.dat - Velorin") || fail "the editor did not open big.dat"
focus_main
# Close enough that single control points show apart: the view's centre, zoomed in.
eval "$(xdotool getwindowgeometry --shell "$main")"
centre_x=$((X + WIDTH / 2))
centre_y=$((Y + HEIGHT / 2))
view="$((WIDTH - 40))x$((HEIGHT - 140))+$((X + 20))+$((Y + 70))"

step=whole-view
# Seen whole, the grid has more control points than the view has pixels for them: the frames
# send only those that can show, and the points still cover their place, before and after a
# turn of the whole grid.
# The first frame may not be on the screen yet when the window is.
whole_shown() {
    shot whole
    whole_points=$(count whole 255,20,20)
    [ "$whole_points" -gt 5000 ]
}
until_true 50 whole_shown || fail "the whole grid shows $whole_points control point pixels"
turn_view 6 6 2
sleep 0.5
shot whole-turned
turned_points=$(count whole-turned 255,20,20)
[ "$turned_points" -gt 5000 ] || fail "the turned grid shows $turned_points control point pixels"
[ "$(differing whole whole-turned)" -gt 0 ] || fail "the whole grid did not turn"
echo "ok: the whole grid shows $whole_points control point pixels, $turned_points turned"

step=open
for _ in $(seq 12); do
    xdotool mousemove "$centre_x" "$centre_y" click 4
    sleep 0.05
done
sleep 1
shot opened
[ "$(blobs opened | wc -l)" -gt 20 ] || fail "no control points to drag in the view"

step=drag-and-turn
drag_point opened first
expect_title "big.dat* - Velorin"
# A turn right after the release: Control and the left button.
turn_view 10 8 3
sleep 0.5
shot turned
[ "$(differing opened turned)" -gt 0 ] || fail "the view did not turn"

step=recovery-copy
copy_written() { ls "$XDG_STATE_HOME"/velorin/recovery/*.dat >/dev/null 2>&1; }
until_true 50 copy_written || fail "no recovery copy was written"
copy=$(ls "$XDG_STATE_HOME"/velorin/recovery/*.dat | head -n 1)
until_true 50 test "$("$tool" check "$copy" 2>&1)" = ok || fail "the recovery copy does not check"
echo "ok: drag, turn, and a recovery copy that checks ($side x $side)"

step=undo-redo
focus_main
xdotool key ctrl+z
expect_title "big.dat - Velorin"
until_true 50 test ! -e "$copy" || fail "the copy stayed after undo back to the saved state"
xdotool key ctrl+shift+z
expect_title "big.dat* - Velorin"
until_true 50 copy_written || fail "no recovery copy after redo"
echo "ok: undo back to the file, redo"

step=logout
# More work, then a logout while the copy may be under way: the copy is whole either way.
drag_point opened last
sleep 1.1
kill -TERM "$vpid"
wait "$vpid"
vpid=
copies=$(ls "$XDG_STATE_HOME"/velorin/recovery/*.dat 2>/dev/null | wc -l)
[ "$copies" -eq 1 ] || fail "$copies recovery copies after the logout"
copy=$(ls "$XDG_STATE_HOME"/velorin/recovery/*.dat)
[ "$("$tool" check "$copy")" = ok ] || fail "the copy left by the logout does not check"
if ls "$XDG_STATE_HOME"/velorin/recovery/ | grep -v '\.\(dat\|info\|lock\)$'; then
    fail "a half-written file is left in the recovery folder"
fi
echo "ok: SIGTERM left one whole recovery copy"

step=offered
start_editor
window Velorin >/dev/null || fail "the next start did not offer the copy"
echo "ok: the next start offers the copy"

alarming=$(grep -E 'ERROR|Sanitizer|runtime error|Segmentation|Fatal|Critical' "$work/stderr")
[ -z "$alarming" ] || fail "the editor reported: $alarming"

#!/usr/bin/env bash
# Plays one editing session on the real editor, with keyboard and mouse on a private X server,
# and checks what the screen shows (by pixel colours) and what lands on disk.
#
# usage: session.sh VELORIN VELORIN_TOOL [FOLDER_FOR_FAILED_SCREENSHOTS]
set -uo pipefail

. "$(dirname "$0")/lib.sh" "$@"

# ---- start with no file ----
step=start-empty
start_editor
main=$(window "Untitled - Velorin") || fail "the main window did not appear"

until_true 100 grey_view_found whole || fail "no all-grey view appeared"
view_x=${view#*+}
view_y=${view_x#*+}
view_x=${view_x%+*}
for colour in 255,20,20 255,255,0 0,255,255; do
    [ "$(count start $colour)" -eq 0 ] || fail "the empty view shows rgb($colour)"
done
echo "ok: empty grey view ($view), no points or curves"
# The status bar's "Ready", "U: ...", "V: ..." are text, which pixels cannot tell apart; the
# in-process tests read the panes back.

# ---- seeing the shape: an example fills the view, Fit in a tall window, shading, maps, panel ----
step=fit-on-open
examples=$(cd "$here/../../examples" && pwd)
full_view=$view
full_w=${view%%x*}
full_h=${view#*x}
full_h=${full_h%%+*}
eval "$(xdotool getwindowgeometry --shell "$main")"
full_width=$WIDTH
full_height=$HEIGHT
# spread SHOT: the width and height covered by the red control points.
spread() {
    blobs "$1" | awk 'NR == 1 { lx = hx = $1; ly = hy = $2 }
        { if ($1 < lx) lx = $1; if ($1 > hx) hx = $1; if ($2 < ly) ly = $2; if ($2 > hy) hy = $2 }
        END { print hx - lx, hy - ly }'
}
focus_main
xdotool key ctrl+o
type_path Open "$examples/wave.dat"
expect_title "wave.dat - Velorin"
filled() {
    shot example
    read -r w h < <(spread example)
    [ "${h:-0}" -ge $((full_h * 8 / 10)) ] || [ "${w:-0}" -ge $((full_w * 8 / 10)) ]
}
until_true 50 filled || fail "the opened example does not fill the view ($(spread example))"
echo "ok: Fit on Open: the example 10 units across fills the view ($(spread example) pixels)"

step=tall-window
# Turned about the horizontal axis, half the surface lies in front of the eye plane z = 0.
centre_x=$((view_x + full_w / 2))
centre_y=$((view_y + full_h / 2))
turn_view 8 0 10
xdotool windowsize "$main" 420 900
sleep 0.5
focus_main
xdotool key f
view="420x$((900 - full_height + full_h))+$view_x+$view_y"
tall_w=420
tall_h=$((900 - full_height + full_h))
# Every one of the 64 control points shows, none at the view's edges, across its width.
whole() {
    shot tall
    local n inside
    n=$(blobs tall | wc -l)
    inside=$(blobs tall | awk -v x0="$view_x" -v y0="$view_y" -v w="$tall_w" -v h="$tall_h" \
        '$1 > x0 + 2 && $1 < x0 + w - 3 && $2 > y0 + 2 && $2 < y0 + h - 3' | wc -l)
    read -r w h < <(spread tall)
    [ "$n" -ge 64 ] && [ "$inside" -eq "$n" ] && [ "${w:-0}" -ge $((tall_w * 8 / 10)) ]
}
until_true 50 whole || fail "F in a tall window does not show the whole turned surface"
echo "ok: F in a 420 x 900 window shows all 64 control points of the turned surface, filling its width"

step=shaded
xdotool key s
# shading SHOT: pixels that are neither background nor points nor curves.
shading() {
    local area=$((tall_w * tall_h))
    echo $((area - $(count "$1" 191,191,191) - $(count "$1" 255,255,0) - $(count "$1" 0,255,255) -
        $(count "$1" 255,20,20)))
}
lit() {
    shot shaded
    [ "$(shading shaded)" -gt $((tall_w * tall_h / 5)) ]
}
until_true 50 lit || fail "S did not shade the surface"
echo "ok: S shades the surface ($(shading shaded) pixels), the curves drawn over it"

step=maps
# analysis KEY: View, Analysis, the entry of that mnemonic.
analysis() {
    focus_main
    xdotool key alt+v
    sleep 0.3
    xdotool key y
    sleep 0.2
    xdotool key "$1"
}
previous=shaded
for map in g:gaussian m:mean x:maximum i:minimum; do
    analysis "${map%%:*}"
    name=${map#*:}
    # The legend's light box, and a picture of its own.
    legend_shown() {
        shot "$name"
        [ "$(count "$name" 241,241,241)" -gt 2000 ] && ! same "$name" "$previous"
    }
    until_true 50 legend_shown || fail "the $name curvature map or its legend is not shown"
    previous=$name
done
analysis z
striped() {
    shot zebra
    [ "$(count zebra 0,0,0)" -gt $((tall_w * tall_h / 50)) ] &&
        [ "$(count zebra 255,255,255)" -gt $((tall_w * tall_h / 50)) ] &&
        [ "$(count zebra 241,241,241)" -lt 100 ]
}
until_true 50 striped || fail "Zebra does not show black and white stripes without a legend"
analysis r
more_stripes() {
    shot zebra-more
    ! same zebra-more zebra
}
until_true 50 more_stripes || fail "More Stripes changed nothing"
echo "ok: each curvature map with its legend, Zebra's stripes, More Stripes"

step=panel
analysis n
xdotool key s
xdotool windowsize "$main" "$full_width" "$full_height"
sleep 0.5
view=$full_view
focus_main
xdotool key ctrl+g
# The right part of the full view is the panel now: no background grey left there (but for a
# few pixels of the text's edges).
strip="140x$((full_h - 40))+$((view_x + full_w - 150))+$((view_y + 20))"
strip_grey() {
    convert "$work/$1.png" -crop "$strip" +repage -fill black +opaque "rgb(191,191,191)" \
        -fill white -opaque "rgb(191,191,191)" -format '%[fx:round(mean*w*h)]' info:
}
panel_shown() {
    shot panel
    [ "$(strip_grey panel)" -lt 100 ]
}
until_true 50 panel_shown || fail "Ctrl+G did not show the geometry panel beside the view"
xdotool key ctrl+g
panel_gone() {
    shot panel-gone
    [ "$(strip_grey panel-gone)" -gt 1000 ]
}
until_true 50 panel_gone || fail "Ctrl+G did not hide the geometry panel"
echo "ok: Ctrl+G shows the geometry panel beside the view and hides it again"

# ---- rational surfaces: the quarter cylinder and the sphere octant, shaded, Gaussian map ----
step=rational
# hued SHOT: pixels of the view whose red exceeds their blue by a quarter of the scale and
# whose green is not high, as the map's positive colours are and its neutral, the background
# and the yellow and cyan curves are not; the axis triad's corner (its red X) is left out.
hued() {
    convert "$work/$1.png" -crop "$view" +repage -fill "rgb(191,191,191)" \
        -draw "rectangle 0,$((full_h - 100)) 100,$full_h" -fx '(r - b) > 0.25 && g < 0.75' \
        -format '%[fx:round(mean*w*h)]' info:
}
# painted SHOT: pixels of the view that are not background.
painted() {
    echo $((full_w * full_h - $(count "$1" 191,191,191)))
}
xdotool key s
for surface in quarter_cylinder sphere_octant; do
    focus_main
    xdotool key ctrl+o
    type_path Open "$examples/$surface.dat"
    expect_title "$surface.dat - Velorin"
    [ "$surface" = quarter_cylinder ] && analysis g
    mapped() {
        shot "$surface"
        [ "$(count "$surface" 241,241,241)" -gt 2000 ] && [ "$(painted "$surface")" -gt 20000 ]
    }
    until_true 50 mapped || fail "$surface.dat is not shown shaded with the Gaussian map"
done
# K = 0 on the cylinder: its one neutral colour; K = 1/r^2 on the sphere: the positive end.
[ "$(hued quarter_cylinder)" -lt 100 ] || fail "the cylinder's Gaussian map is not neutral (K = 0)"
[ "$(hued sphere_octant)" -gt 20000 ] || fail "the sphere's Gaussian map is not positive throughout"
analysis n
xdotool key s
echo "ok: the rational cylinder and sphere shaded, their Gaussian maps neutral (K = 0) and" \
    "positive (K = 1/r^2, $(hued sphere_octant) pixels)"

# The steps below compare pictures across Open and New: Fit on Open off (it is kept in the
# settings, for the later starts too), and the first look again.
focus_main
xdotool key alt+v
sleep 0.3
xdotool key o
sleep 0.3
xdotool key 0
grep -q "FitOnOpen=false" "$work/config/Local AppWizard-Generated Applications/Velorin.conf" ||
    fail "Fit on Open off is not kept in the settings"

# ---- Ctrl+N: an order above the 3 control points is refused and the dialog stays open; the
# order put back to 3, Return makes the default 3 x 3 surface ----
step=new-surface
focus_main
xdotool key ctrl+n
dialog Dialog
xdotool key Tab Tab ctrl+a
xdotool type 5
xdotool key Return
box=$(window Velorin) || fail "no message for an order above the control points"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
until_true 50 gone Velorin || fail "the message about the order did not close"
gone Dialog && fail "the New Surface dialog closed on an order above the control points"
# The refused box has the focus again.
dialog Dialog
xdotool key ctrl+a
xdotool type 3
xdotool key Return
closed Dialog
drawn() {
    shot new
    [ "$(count new 255,20,20)" -gt 0 ] && [ "$(count new 255,255,0)" -gt 0 ] &&
        [ "$(count new 0,255,255)" -gt 0 ]
}
until_true 50 drawn || fail "no red points, yellow and cyan curves after New"
# No file holds the new surface yet.
expect_title "Untitled* - Velorin"

# The surface is 10 units across in a view 200 units high: zoom in with the wheel.
centre_x=$((view_x + ${view%%x*} / 2))
view_h=${view#*x}
view_h=${view_h%%+*}
centre_y=$((view_y + view_h / 2))
zoom_in
wide() {
    shot zoomed
    local xs
    xs=$(blobs zoomed | awk '{print $1}' | sort -n)
    [ -n "$xs" ] && [ $(($(tail -n 1 <<<"$xs") - $(head -n 1 <<<"$xs"))) -ge 150 ]
}
until_true 50 wide || fail "the wheel did not zoom in"
echo "ok: New refuses an order above its control points and stays open, then draws red points, yellow and cyan curves; the wheel zooms"

# ---- drag the top right control point ----
step=drag
drag_point zoomed last hold
# Before the release: the point is green under the cursor and the curves already follow it.
following() {
    shot dragging
    [ "$(count dragging 0,255,0)" -gt 0 ] && [ "$(differing zoomed dragging 255,255,0)" -gt 200 ]
}
until_true 25 following || fail "the curves do not follow the point while it is dragged"
xdotool mouseup 1
# The released point stays selected, green, until the selection changes; Escape selects none.
still_selected() {
    shot selected
    [ "$(count selected 0,255,0)" -gt 0 ]
}
until_true 25 still_selected || fail "the released point is not shown selected"
xdotool key Escape
released() {
    shot dragged
    blobs dragged | awk -v x=$((px + 60)) -v y=$((py - 40)) \
        'function abs(v) { return v < 0 ? -v : v }
         abs($1 - x) <= 2 && abs($2 - y) <= 2 { found = 1 } END { exit !found }'
}
until_true 50 released || fail "the control point is not under the cursor after the drag"
[ "$(count dragged 0,255,0)" -eq 0 ] || fail "the released point is still green"
[ "$(differing zoomed dragged 255,255,0)" -gt 200 ] || fail "the yellow curves did not follow the point"
echo "ok: the dragged point follows the cursor, and the curves follow it on every move"

# ---- Ctrl+wheel twice ----
step=ctrl-wheel
xdotool mousemove "$centre_x" "$centre_y" keydown ctrl click 4 sleep 0.1 click 4 sleep 0.1 keyup ctrl
traced() { grep -qF "U updated. Eval point now (0.548,0.5)." "$work/stderr"; }
until_true 50 traced || fail "no trace of u = 0.548 after two Ctrl+wheel notches"
# The pane's "U: 0.548000" is text; the trace line of the same handler carries the value.
echo "ok: Ctrl+wheel twice moves u to 0.548"

# ---- Surfaces, Insert Knot U, 0.25 ----
step=insert-knot
shot before-knot
bottom_row() {
    blobs "$1" | awk '{ n[$2]++; if ($2 > max) max = $2 } END { print n[max] + 0 }'
}
[ "$(bottom_row before-knot)" -eq 3 ] || fail "expected 3 points in the bottom row"
surfaces_item 1
dialog "Insert Knot"
xdotool type --delay 20 0.25
xdotool key Return
closed "Insert Knot"
four_columns() {
    shot knot
    [ "$(bottom_row knot)" -eq 4 ]
}
until_true 50 four_columns || fail "no fourth column of control points after Insert Knot U"
echo "ok: Insert Knot U adds a column of control points"

# ---- Surfaces, Surface Attributes, 3 isoparametric curves each way ----
step=attributes
yellow_before=$(count knot 255,255,0)
cyan_before=$(count knot 0,255,255)
# set_isocurves: focus starts on OK; eight Tabs reach "Isoparametric curves U".
set_isocurves() {
    surfaces_item 0
    dialog Globals
    xdotool key Tab Tab Tab Tab Tab Tab Tab Tab
    xdotool type 3
    xdotool key Tab
    xdotool type 3
    xdotool key Return
    closed Globals
}
set_isocurves
fewer() {
    shot attributes
    [ "$(count attributes 255,255,0)" -lt $((yellow_before / 3)) ] &&
        [ "$(count attributes 0,255,255)" -lt $((cyan_before / 3)) ] &&
        [ "$(count attributes 255,255,0)" -gt 0 ]
}
until_true 50 fewer || fail "the picture does not show fewer curves"
echo "ok: 3 isoparametric curves draw fewer curves"
blobs attributes >"$work/points-before-save"

# ---- Ctrl+S ----
step=save
saved="$work/session.dat"
focus_main
xdotool key ctrl+s
type_path "Save As" "$saved"
until_true 25 test -s "$saved" || fail "Save wrote no file"
[ "$("$tool" check "$saved")" = ok ] || fail "the saved file does not read back"
info=$("$tool" info "$saved")
grep -qF '"columns":4' <<<"$info" || fail "the saved file has no fourth column: $info"
grep -qF '"knotsU":[0.0,0.0,0.0,0.25,1.0,1.0,1.0]' <<<"$info" ||
    fail "the saved file lacks the knot 0.25: $info"
# Only the dragged corner lies beyond x = 5 and y = 5.
moved=$(awk 'NF == 3 && $1 ~ /^-?[0-9.e+-]+$/ && $1 > 5.5 && $2 > 5.5' "$saved" | wc -l)
[ "$moved" -eq 1 ] || fail "the saved file does not hold the moved point"
expect_title "session.dat - Velorin"
echo "ok: the saved file reads back with the moved point and the knot 0.25; the title names it"

# ---- Reset, then Ctrl+O on that file ----
step=reset
focus_main
xdotool key alt+o
sleep 0.3
xdotool key r
emptied() {
    shot reset
    [ "$(count reset 191,191,191)" -eq "$view_area" ]
}
until_true 50 emptied || fail "Reset did not empty the view"

step=open
focus_main
xdotool key ctrl+o
type_path Open "$saved"
reopened() {
    shot opened
    blobs opened | cmp -s - "$work/points-before-save"
}
until_true 50 reopened || fail "the opened file does not show the same control points"
# The file holds orders, knots and points; curve counts and the evaluation point are the
# editor's, so set them as before and the whole picture must match.
set_isocurves
xdotool mousemove "$centre_x" "$centre_y" keydown ctrl click 4 sleep 0.1 click 4 sleep 0.1 keyup ctrl
restored() {
    shot restored
    same restored attributes
}
until_true 50 restored || fail "the opened file does not show the picture from before the save"
# The curve counts are edits the file does not hold: the document is modified.
expect_title "session.dat* - Velorin"
echo "ok: Reset empties the view; Open shows the saved picture again"

# ---- Ctrl+S writes to the document's own file, with no dialog ----
step=save-in-place
# Another program empties the file meanwhile; Save writes it all the same.
: >"$saved"
focus_main
xdotool key ctrl+s
until_true 25 test -s "$saved" || fail "Ctrl+S did not write the document's file"
gone "Save As" || fail "Ctrl+S asked for a path although the document has one"
[ "$("$tool" check "$saved")" = ok ] || fail "the file written in place does not read back"
expect_title "session.dat - Velorin"
echo "ok: Ctrl+S writes the document's file without a dialog and the * goes"

# ---- a drag is one step: Ctrl+Z takes it back, Ctrl+Y makes it again ----
step=undo-redo
drag_point restored first
# The dragged point stays selected; Escape selects none, so that the pictures compare.
xdotool key Escape
# Taken once the release has redrawn everything (the dragged point no longer green).
moved_again() {
    shot dragged-again
    ! same restored dragged-again && [ "$(count dragged-again 0,255,0)" -eq 0 ]
}
until_true 50 moved_again || fail "the second drag changed nothing"
expect_title "session.dat* - Velorin"
xdotool key ctrl+z
undone() {
    shot undone
    same undone restored
}
until_true 50 undone || fail "Ctrl+Z did not give back the picture before the drag"
# Back at the saved state: nothing to save.
expect_title "session.dat - Velorin"
xdotool key ctrl+y
redone() {
    shot redone
    same redone dragged-again
}
until_true 50 redone || fail "Ctrl+Y did not make the drag again"
expect_title "session.dat* - Velorin"
echo "ok: a drag is one step; Ctrl+Z and Ctrl+Y take it back and make it again, the * follows"

# ---- Open asks first; Cancel keeps everything; keys reach the view without a click ----
step=open-asks
xdotool key ctrl+o
window Velorin >/dev/null || fail "Open did not ask to save the changes first"
shot asked
xdotool key Escape
until_true 50 gone Velorin || fail "Escape did not close the question"
sleep 0.5
gone Open || fail "Open showed its dialog after Cancel"
redone_kept() {
    shot cancelled
    same cancelled redone
}
until_true 25 redone_kept || fail "the picture changed after Cancel"
# No click, no focus given by hand: Ctrl+Z must reach the editor after the box closed. It
# takes the drag back to the saved state, so the steps below see the picture they know.
xdotool key ctrl+z
back_to_saved() {
    shot back
    same back restored
}
until_true 50 back_to_saved || fail "Ctrl+Z right after the question did not reach the editor"
expect_title "session.dat - Velorin"
echo "ok: Open asks first, Cancel keeps the document, and the keyboard is back at once"

# ---- open a file that is not a surface ----
step=open-not-a-surface
printf 'Shopping list\n- bread\n- milk\n' >"$work/notes.txt"
focus_main
xdotool key ctrl+o
dialog Open
xdotool type --delay 10 "$work/notes.txt"
sleep 0.3
xdotool key Return
box=$(window Velorin) || {
    xdotool key Return
    box=$(window Velorin)
} || fail "no message box for a file that is not a surface"
shot message
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
closed Velorin
kept() {
    shot after-message
    same after-message attributes
}
until_true 50 kept || fail "the picture changed after a file that is not a surface"
echo "ok: a file that is not a surface gives a message box and leaves the picture"

# ---- open a FIFO: refused by its type at once, never waited on ----
step=open-fifo
mkfifo "$work/pipe.dat"
focus_main
xdotool key ctrl+o
dialog Open
xdotool type --delay 10 "$work/pipe.dat"
sleep 0.3
xdotool key Return
box=$(window Velorin) || {
    xdotool key Return
    box=$(window Velorin)
} || fail "no message box for a FIFO"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
closed Velorin
kept_after_fifo() {
    shot after-fifo
    same after-fifo attributes
}
until_true 50 kept_after_fifo || fail "the picture changed after a FIFO"
echo "ok: a FIFO gives a message box at once and leaves the picture"

# ---- animation between two picked curve points ----
step=animation
# Pick the path ends on the outer yellow curves, halfway between two rows of control points.
rows=$(blobs attributes | awk '{ print $2 }' | sort -n | uniq)
path_y=$((($(sed -n 2p <<<"$rows") + $(tail -n 1 <<<"$rows")) / 2))
read -r left right < <(convert "$work/attributes.png" -crop "${view%%x*}x1+$view_x+$path_y" \
    +repage -fill black +opaque "rgb(255,255,0)" txt:- |
    awk -F'[,:]' '/#FFFF00/ { x = $1 + 0; if (min == "" || x < min) min = x; if (x > max) max = x }
                  END { print min, max }')
[ -n "${right:-}" ] && [ $((right - left)) -ge 100 ] || fail "no curves to pick the path on"
for x in $((view_x + left)) $((view_x + right)); do
    xdotool mousemove "$x" "$path_y" click 1
    sleep 0.3
done
shot before-animation
# One pass of the path takes a second; two shots 0.3 s apart differ while it runs.
moving() {
    shot animating-1
    sleep 0.3
    shot animating-2
    ! same animating-1 animating-2
}
still() {
    shot stopped-1
    sleep 0.3
    shot stopped-2
    same stopped-1 stopped-2
}
surfaces_item 3
until_true 25 moving || fail "the evaluation point does not move while animating"
surfaces_item 4
until_true 25 still || fail "the evaluation point still moves after Stop Animation"
same before-animation stopped-1 && fail "the evaluation point is where it was before"
[ "$(count stopped-1 255,0,0)" -gt 0 ] && [ "$(count stopped-1 0,0,255)" -gt 0 ] ||
    fail "no red and blue tangents at the evaluation point"
echo "ok: the animation moves the evaluation point and Stop halts it"

# ---- shape operations: each changes the surface, Ctrl+Z gives it back ----
step=shape-operations
focus_main
shot shape-before
points_before=$(blobs shape-before | wc -l)
# The Surfaces menu after the animation items: 5 Elevate Degree..., 6 Remove Knot...,
# 7 Refine..., 8 Reverse U, 9 Reverse V, 10 Swap U and V, 11 Control Point...
point_count() {
    shot "$1"
    blobs "$1" | wc -l
}
more_points() { [ "$(point_count shape-after)" -gt "$points_before" ]; }
fewer_points() { [ "$(point_count shape-after)" -lt "$points_before" ]; }
changed_picture() {
    shot shape-after
    ! same shape-after shape-before && [ "$(count shape-after 0,255,0)" -eq 0 ]
}
undone_to_before() {
    shot shape-undone
    same shape-undone shape-before
}
# shape_step NAME ITEM [DIALOG] CHECK: chooses the item, answers its dialog with Return, waits
# for CHECK, then Ctrl+Z must bring the picture from before back.
shape_step() {
    local name=$1 item=$2 caption=$3 check=$4
    surfaces_item "$item"
    if [ -n "$caption" ]; then
        dialog "$caption"
        xdotool key Return
        closed "$caption"
    fi
    until_true 50 "$check" || fail "$name did not change the surface"
    expect_title "session.dat* - Velorin"
    cp "$work/shape-after.png" "$work/shape-$item.png"
    focus_main
    xdotool key ctrl+z
    until_true 50 undone_to_before || fail "Ctrl+Z did not take $name back"
    expect_title "session.dat - Velorin"
}
shape_step "Refine" 7 Refine more_points
shape_step "Elevate Degree" 5 "Elevate Degree" more_points
shape_step "Remove Knot" 6 "Remove Knot" fewer_points
# Reverse keeps the points and curves; the frame's normal turns over.
same_points() { blobs shape-after | cmp -s - <(blobs shape-before); }
reversed() { changed_picture && same_points; }
shape_step "Reverse U" 8 "" reversed
# Swap keeps the points; the curves at constant u become those at constant v.
swapped() { changed_picture && same_points; }
shape_step "Swap U and V" 10 "" swapped
# Control Point: the last clicked point gets a typed x of 0.
read -r cx cy < <(blobs shape-before | sort -n | head -n 1)
xdotool mousemove "$cx" "$cy" click 1
sleep 0.3
surfaces_item 11
dialog "Control Point"
xdotool key ctrl+a
xdotool type 0
xdotool key Return
closed "Control Point"
# The clicked point stays selected; Escape selects none, so that the pictures compare.
xdotool key Escape
moved_point() { changed_picture && ! same_points; }
until_true 50 moved_point || fail "Control Point did not move the point"
expect_title "session.dat* - Velorin"
cp "$work/shape-after.png" "$work/shape-11.png"
xdotool key ctrl+z
until_true 50 undone_to_before || fail "Ctrl+Z did not take the typed point back"
echo "ok: Refine, Elevate Degree, Remove Knot, Reverse U, Swap U and V and Control Point each change the surface; Ctrl+Z takes each back"

# ---- Export to STEP and OBJ, Import the STEP back ----
step=export-import
focus_main
xdotool key alt+f
sleep 0.3
xdotool key e
type_path Export "$work/session.step"
until_true 25 test -s "$work/session.step" || fail "Export wrote no STEP file"
grep -q "FILE_SCHEMA(('AUTOMOTIVE_DESIGN" "$work/session.step" || fail "the STEP file is not AP214"
expect_title "session.dat - Velorin"
echo "STEP header: $(grep -m 3 -E '^(FILE_DESCRIPTION|FILE_NAME|FILE_SCHEMA)' "$work/session.step" |
    cut -c 1-100 | tr '\n' ' ')"
xdotool key alt+f
sleep 0.3
xdotool key e
type_path Export "$work/session.obj"
# How fine: the display sampling it offers.
dialog "Mesh Size"
xdotool key Return
closed "Mesh Size"
until_true 25 test -s "$work/session.obj" || fail "Export wrote no OBJ file"
echo "OBJ: $(grep -c '^v ' "$work/session.obj") v, $(grep -c '^vt ' "$work/session.obj") vt," \
    "$(grep -c '^vn ' "$work/session.obj") vn, $(grep -c '^f ' "$work/session.obj") f"
xdotool key alt+f
sleep 0.3
xdotool key i
type_path Import "$work/session.step"
expect_title "Untitled* - Velorin"
# The file holds the very surface: read back by the tool, it gives the saved file's text.
[ "$("$tool" convert "$work/session.step" -)" = "$("$tool" convert "$saved" -)" ] ||
    fail "the STEP file does not hold the saved surface exactly"
# On screen: as many control points as before (40 curves each way now cover parts of them, so
# their centres may shift by a pixel).
imported() {
    [ "$(point_count imported)" -eq "$points_before" ]
}
until_true 50 imported || fail "the imported STEP file does not show the same control points"
# Back to the saved file: the imported surface is discarded (Tab moves from Save to Discard).
xdotool key ctrl+o
box=$(window Velorin) || fail "Open did not ask about the imported surface"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Tab space
type_path Open "$saved"
expect_title "session.dat - Velorin"
echo "ok: Export writes STEP and OBJ; Import shows the STEP file's control points as an untitled surface"

# ---- close asks; Escape keeps the window; Ctrl+Q and Return save and exit ----
step=exit
# Under load the reopened file may not be painted yet when its title shows.
painted() {
    shot before-last-drag
    [ -n "$(blobs before-last-drag)" ]
}
until_true 50 painted || fail "the reopened file shows no control points"
drag_point before-last-drag first
expect_title "session.dat* - Velorin"
before_exit=$(md5sum <"$saved")
focus_main
xdotool key alt+f
sleep 0.3
xdotool key x
window Velorin >/dev/null || fail "Exit did not ask to save the changes"
xdotool key Escape
until_true 50 gone Velorin || fail "Escape did not close the question"
sleep 0.5
kill -0 "$vpid" 2>/dev/null || fail "the editor exited although the question was cancelled"
expect_title "session.dat* - Velorin"
xdotool key ctrl+q
window Velorin >/dev/null || fail "Ctrl+Q did not ask to save the changes"
xdotool key Return
exited() { ! kill -0 "$vpid" 2>/dev/null; }
until_true 150 exited || fail "the editor did not exit"
wait "$vpid"
status=$?
vpid=
[ "$status" -eq 0 ] || fail "the editor exited with status $status"
[ "$(md5sum <"$saved")" != "$before_exit" ] || fail "Return in the question did not save"
[ "$("$tool" check "$saved")" = ok ] || fail "the file saved at exit does not read back"
echo "ok: Exit asks, Escape keeps the window; Ctrl+Q and Return save and exit with status 0"

# ---- a kill loses nothing: the next start offers the recovery copy ----
step=recovery-kill
recovery="$work/state/velorin/recovery"
start_editor "$saved"
main=$(window "session.dat - Velorin") || fail "the editor did not start on the saved file"
focus_main
zoom_in
shot r-start
drag_point r-start last
expect_title "session.dat* - Velorin"
xdotool key Escape
settled() {
    shot "$1"
    [ "$(count "$1" 0,255,0)" -eq 0 ]
}
until_true 50 settled r-dragged || fail "the dragged point stays green"
copied() { ls "$recovery"/*.dat >/dev/null 2>&1; }
until_true 15 copied || fail "no recovery copy within 3 s of the change"
kill -KILL "$vpid"
wait "$vpid" 2>/dev/null
vpid=
before_recovery=$(md5sum <"$saved")
start_editor
box=$(window Velorin) || fail "the next start did not offer the recovery copy"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
main=$(window "session.dat\* - Velorin") || fail "Recover did not open the copy as session.dat*"
focus_main
zoom_in
recovered() {
    shot r-recovered
    same r-recovered r-dragged
}
until_true 50 recovered || fail "the recovered surface is not the one before the kill"
[ "$(md5sum <"$saved")" = "$before_recovery" ] || fail "recovering changed the file on disk"
xdotool key ctrl+s
expect_title "session.dat - Velorin"
[ "$(md5sum <"$saved")" != "$before_recovery" ] || fail "Ctrl+S after Recover wrote nothing"
until_true 25 eval '! copied' || fail "the recovery copy stayed after the save"
echo "ok: after a kill the next start offers the copy; Recover shows it as session.dat*, Ctrl+S saves it"

# ---- a logout (SIGTERM) writes the copy at once; Later keeps it, Discard drops it ----
step=recovery-term
shot t-start
drag_point t-start first
expect_title "session.dat* - Velorin"
kill -TERM "$vpid"
wait "$vpid"
status=$?
vpid=
[ "$status" -ne 0 ] || fail "the editor ignored SIGTERM"
copied || fail "SIGTERM did not write the recovery copy"
for answer in Escape Tab; do
    start_editor
    box=$(window Velorin) || fail "the copy was not offered again"
    xdotool windowfocus --sync "$box" 2>/dev/null
    # Escape is Later; Tab moves from Recover to Discard.
    if [ "$answer" = Tab ]; then
        xdotool key Tab space
    else
        xdotool key Escape
    fi
    main=$(window "Untitled - Velorin") || fail "no empty editor after answering the offer"
    focus_main
    xdotool key ctrl+q
    exited() { ! kill -0 "$vpid" 2>/dev/null; }
    until_true 100 exited || fail "Ctrl+Q did not end the editor with nothing to save"
    wait "$vpid"
    vpid=
    if [ "$answer" = Escape ]; then
        copied || fail "Later did not keep the copy"
    else
        ! copied || fail "Discard did not remove the copy"
    fi
done
echo "ok: SIGTERM writes the copy; Later keeps it for the next start, Discard removes it"

alarming=$(grep -E 'ERROR|Sanitizer|runtime error|QOpenGL|Segmentation|Fatal|Critical|QXcb' \
    "$work/stderr" "$work/stdout")
[ -z "$alarming" ] || fail "the editor printed: $alarming"
echo "ok: nothing alarming printed"
echo "PASS: the whole session ($shot_count screenshots)"

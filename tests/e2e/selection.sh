#!/usr/bin/env bash
# Shapes a surface as a user would: box-selects a block of points, drags it along Z with the key
# Z pressed during the drag, takes it back, soft-moves one point with radius 3, nudges it with
# the arrow keys, scales every point with Transform, saves, and checks each saved file with the
# tool and plain arithmetic.
#
# usage: selection.sh VELORIN VELORIN_TOOL [FOLDER_FOR_FAILED_SCREENSHOTS]
set -uo pipefail

. "$(dirname "$0")/lib.sh" "$@"

examples=$(cd "$here/../../examples" && pwd)

# points FILE: "x y z" of each control point of a ".dat" file, row after row.
points() {
    awk '/^points\[/ { on = 1; next } on && /\[/ { exit } on && NF == 3 { print $1, $2, $3 }' "$1"
}
# normalized FILE: the file as the tool writes it (no comments, shortest numbers).
normalized() {
    "$tool" move-points "$1" 0 0 0 0 0
}
# spots SHOT R,G,B: "x y" of each point drawn in that colour inside the view; pieces that
# curves drawn over a point split apart are joined first.
spots() {
    local ox oy
    ox=${view#*+}
    oy=${ox#*+}
    ox=${ox%+*}
    convert "$work/$1.png" -crop "$view" +repage -fill black +opaque "rgb($2)" \
        -fill white -opaque "rgb($2)" -morphology Dilate Square:2 \
        -define connected-components:verbose=true \
        -define connected-components:area-threshold=1 -connected-components 8 null: |
        awk -v ox="$ox" -v oy="$oy" '/srgb\(255,255,255\)/ {
            split($3, c, ","); printf "%d %d\n", c[1] + ox + 0.5, c[2] + oy + 0.5 }' | sort -n
}
red_spots() { spots "$1" 255,20,20; }
green_spots() { spots "$1" 0,255,0; }
save() {
    focus_main
    xdotool key ctrl+s
    expect_title "shape.dat - Velorin"
}

# ---- the editor with a copy of the saddle: 5 x 5 points seen from the top ----
step=start
cp "$examples/saddle.dat" "$work/shape.dat"
normalized "$work/shape.dat" >"$work/original.dat" || fail "the tool cannot read the copy"
start_editor
main=$(window "Untitled - Velorin") || fail "the main window did not appear"
until_true 100 grey_view_found || fail "no grey view appeared"
view_x=${view#*+}
view_y=${view_x#*+}
view_x=${view_x%+*}
view_w=${view%%x*}
view_h=${view#*x}
view_h=${view_h%%+*}
centre_x=$((view_x + view_w / 2))
centre_y=$((view_y + view_h / 2))
focus_main
xdotool key ctrl+o
type_path Open "$work/shape.dat"
expect_title "shape.dat - Velorin"
# One notch back, so that there is empty background around the surface.
xdotool mousemove "$centre_x" "$centre_y" click 5
sleep 0.5
seen_all() {
    shot opened
    # The centre point lies under the frame at the evaluation point (0.5, 0.5).
    [ "$(red_spots opened | wc -l)" -ge 24 ]
}
step=opened
until_true 25 seen_all || fail "the 25 control points are not all shown ($(red_spots opened | wc -l))"
echo "ok: the saddle's red control points seen from the top"

# ---- box-select the block of the top two rows, dragging from the background ----
step=box-select
read -r left top < <(red_spots opened | awk 'NR == 1 || $1 < x { x = $1 } NR == 1 || $2 < y { y = $2 }
    END { print x, y }')
read -r right bottom < <(red_spots opened | awk 'NR == 1 || $1 > x { x = $1 } NR == 1 || $2 > y { y = $2 }
    END { print x, y }')
mid_x=$(((left + right) / 2))
mid_y=$(((top + bottom) / 2))
end_x=$((right + 25))
end_y=$((top + (mid_y - top) / 2 + 8))
xdotool mousemove $((left - 25)) $((top - 25)) mousedown 1
for i in $(seq 10); do
    sleep 0.05
    xdotool mousemove $((left - 25 + (end_x - left + 25) * i / 10)) \
        $((top - 25 + (end_y - top + 25) * i / 10))
done
sleep 0.2
shot band
xdotool mouseup 1
sleep 0.3
[ "$(count band 255,255,255)" -gt 100 ] || fail "no rubber band was drawn during the drag"
shot boxed
[ "$(green_spots boxed | wc -l)" -eq 10 ] ||
    fail "the box selected $(green_spots boxed | wc -l) points, not the 10 of two rows"
[ "$(red_spots boxed | wc -l)" -ge 14 ] || fail "$(red_spots boxed | wc -l) points stay red, not 15"
echo "ok: a rubber band from the background selects the top two rows (10 green, the rest red)"

# ---- from the front, drag the block up along Z (the key Z pressed during the drag) ----
step=drag-along-z
focus_main
xdotool key 1
sleep 0.5
shot front
read -r gx gy < <(green_spots front | sort -n -k2 | head -n 1)
[ -n "${gx:-}" ] || fail "no selected point shows from the front"
xdotool mousemove "$gx" "$gy" mousedown 1
for i in 1 2; do
    sleep 0.05
    xdotool mousemove $((gx + 4 * i)) $((gy - 6 * i))
done
sleep 0.05
xdotool key z
for i in $(seq 3 10); do
    sleep 0.05
    xdotool mousemove $((gx + 4 * i)) $((gy - 6 * i))
done
sleep 0.3
shot dragging
xdotool mouseup 1
sleep 0.3
[ "$(differing front dragging 255,255,0)" -gt 200 ] || fail "the yellow curves did not follow"
save
points "$work/original.dat" >"$work/before.txt"
points "$work/shape.dat" >"$work/after.txt"
read -r sideways upward < <(paste -d' ' "$work/before.txt" "$work/after.txt" | awk '
    { if ($1 != $4 || $2 != $5) s++; if ($6 > $3) u++ } END { print s + 0, u + 0 }')
[ "$sideways" -eq 0 ] || fail "$sideways points moved across Z"
[ "$upward" -eq 10 ] || fail "$upward points went up, not the 10 selected"
echo "ok: the block of 10 went up along Z only, the curves following"

step=undo
focus_main
xdotool key ctrl+z
sleep 0.5
shot undone
same front undone || fail "Undo did not give back the picture before the drag"
save
normalized "$work/shape.dat" | cmp -s - "$work/original.dat" ||
    fail "after Undo the saved file is not the original"
echo "ok: Ctrl+Z gives back the picture, and the saved file is the original byte for byte"

# ---- a soft move of the centre point with radius 3 ----
step=soft-move
focus_main
xdotool key 7
sleep 0.3
xdotool key Escape alt+e
sleep 0.3
xdotool key s
dialog "Soft Move"
xdotool key ctrl+a
xdotool type --delay 20 "3"
xdotool key Return
closed "Soft Move"
shot top
# The centre point (row 2, column 2), in the middle of the others.
cx=$mid_x
cy=$mid_y
xdotool mousemove "$cx" "$cy" mousedown 1
for i in $(seq 10); do
    sleep 0.05
    xdotool mousemove $((cx + 3 * i)) $((cy - 2 * i))
done
sleep 0.3
shot soft
xdotool mouseup 1
sleep 0.3
# The points that go along are drawn between red and green while the drag lasts.
blended=$(convert "$work/soft.png" -crop "$view" +repage -fx \
    'r > 0.05 && r < 0.95 && g > 0.1 && g < 0.95 && b < 0.1 ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:)
[ "$blended" -gt 0 ] || fail "no point was drawn in a blend of red and green during the soft move"
save
points "$work/shape.dat" >"$work/soft.txt"
# Moves of the centre (row 2, column 2), its neighbour (2, 3) and the corner (0, 0).
read -r centre near corner < <(paste -d' ' "$work/before.txt" "$work/soft.txt" | awk '
    { d = sqrt(($4 - $1) ^ 2 + ($5 - $2) ^ 2 + ($6 - $3) ^ 2) }
    NR == 13 { c = d } NR == 14 { n = d } NR == 1 { k = d } END { print c, n, k }')
awk -v c="$centre" -v n="$near" -v k="$corner" 'BEGIN { exit !(c > n && n > k && k > 0) }' ||
    fail "the soft move fades wrongly: centre $centre, neighbour $near, corner $corner"
echo "ok: a soft move of radius 3 moves the centre $centre, its neighbour $near, the corner $corner"

# ---- arrow-key nudges of the selected centre point: right, in the view's plane ----
step=nudge
focus_main
xdotool key Right Right Right
sleep 0.3
save
points "$work/shape.dat" >"$work/nudged.txt"
read -r dx dy dz < <(paste -d' ' "$work/soft.txt" "$work/nudged.txt" | awk '
    NR == 13 { print $4 - $1, $5 - $2, $6 - $3 }')
awk -v x="$dx" -v y="$dy" -v z="$dz" 'BEGIN { exit !(x > 0 && y == 0 && z == 0) }' ||
    fail "three Right nudges moved the centre by ($dx, $dy, $dz)"
echo "ok: three nudges to the right moved the centre by $dx along x only"

# ---- Transform: every point scaled by 2 along x about their centroid ----
step=transform
focus_main
xdotool key Escape ctrl+t
dialog "Transform All Points"
xdotool key Tab Tab Tab
xdotool type --delay 20 "2"
xdotool key Return
closed "Transform All Points"
save
points "$work/shape.dat" >"$work/scaled.txt"
paste -d' ' "$work/nudged.txt" "$work/scaled.txt" | awk '
    { x[NR] = $1; nx[NR] = $4; sum += $1; same += ($2 == $5 && $3 == $6) }
    END { c = sum / NR; for (k = 1; k <= NR; k++) { e = nx[k] - c - 2 * (x[k] - c);
        if (e > 1e-9 || e < -1e-9) exit 1 } exit !(same == NR) }' ||
    fail "Transform did not scale x by 2 about the centroid"
"$tool" check "$work/shape.dat" >/dev/null || fail "the saved file does not check"
echo "ok: Transform scaled every point by 2 along x about the centroid; the saved file checks"
echo "PASS: selection"

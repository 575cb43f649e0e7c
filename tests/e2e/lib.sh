# Shared by the end-to-end scripts: a private X server, a scratch folder for the editor's
# settings and state, and the helpers that drive the editor and read its screen.
# Source it with the editor and the tool as the first two arguments:
#   . lib.sh VELORIN VELORIN_TOOL [FOLDER_FOR_FAILED_SCREENSHOTS]
velorin=$1
tool=$2
keep=${3:-$PWD}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d)
xpid=
vpid=
cleanup() {
    # VELORIN_E2E_KEEP names a folder that receives every screenshot, to look at afterwards.
    if [ -n "${VELORIN_E2E_KEEP:-}" ]; then
        mkdir -p "$VELORIN_E2E_KEEP" && cp "$work"/*.png "$VELORIN_E2E_KEEP"/ 2>/dev/null
    fi
    [ -n "$vpid" ] && kill "$vpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# ---- the X server: our own, so no other window takes focus or covers the editor ----
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"

# The editor's settings (recent files), recovery copies and runtime folder stay inside the
# scratch folder.
mkdir -p "$work/config" "$work/state" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../../scripts/lsan.supp}

step=start
shot_count=0

fail() {
    local picture="$keep/failed-$step.png"
    mkdir -p "$keep"
    import -window root "$picture" 2>/dev/null
    echo "FAIL [$step]: $*" >&2
    echo "screenshot of the failed step: $picture" >&2
    if [ -s "$work/stderr" ]; then
        echo "--- the editor's standard error (last lines) ---" >&2
        tail -n 40 "$work/stderr" >&2
    fi
    exit 1
}

# shot NAME: a screenshot of the whole screen.
shot() {
    shot_count=$((shot_count + 1))
    import -window root "$work/$1.png" || fail "no screenshot"
}

# The editor's 3-D view, as found in the first screenshot: WxH+X+Y.
view=

# count FILE R,G,B: pixels of exactly that colour inside the view.
count() {
    convert "$work/$1.png" -crop "$view" +repage -fill black +opaque "rgb($2)" \
        -fill white -opaque "rgb($2)" -format '%[fx:round(mean*w*h)]' info:
}

# blobs FILE: "x y" (screen coordinates) of each red control point inside the view.
blobs() {
    local ox oy
    ox=${view#*+}
    oy=${ox#*+}
    ox=${ox%+*}
    convert "$work/$1.png" -crop "$view" +repage -fill black +opaque "rgb(255,20,20)" \
        -fill white -opaque "rgb(255,20,20)" -define connected-components:verbose=true \
        -define connected-components:area-threshold=1 -connected-components 8 null: |
        awk -v ox="$ox" -v oy="$oy" '/srgb\(255,255,255\)/ {
            split($3, c, ","); printf "%d %d\n", c[1] + ox + 0.5, c[2] + oy + 0.5 }' | sort -n
}

# same A B: true when the view shows the same pixels in both screenshots.
same() {
    [ "$(differing "$1" "$2")" = 0 ]
}

# differing A B [COLOUR]: pixels of the view that differ between two screenshots; with a
# colour, only where that colour is shown in one and not in the other.
differing() {
    local only=()
    [ $# -ge 3 ] && only=(-fill black +opaque "rgb($3)")
    convert "$work/$1.png" -crop "$view" +repage "${only[@]}" "$work/a.png"
    convert "$work/$2.png" -crop "$view" +repage "${only[@]}" "$work/b.png"
    local diff
    diff=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
    echo "${diff%% *}"
}

# until_true TRIES COMMAND...: runs COMMAND every 0.2 s until it succeeds, at most TRIES times.
until_true() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

# window NAME: the id of the visible window with exactly that title, waiting up to 20 s.
window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}

gone() {
    ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1
}

# Without a window manager nothing hands focus back after a dialog closes.
focus_main() {
    xdotool windowfocus --sync "$main" 2>/dev/null || fail "cannot focus the main window"
    sleep 0.1
}

# dialog NAME: waits for the modal window NAME and focuses it.
dialog() {
    local id
    id=$(window "$1") || fail "no window \"$1\" appeared"
    xdotool windowfocus --sync "$id" 2>/dev/null
    sleep 0.2
}

# closed NAME: waits until the window NAME has gone and gives focus back to the editor.
closed() {
    until_true 100 gone "$1" || fail "the window \"$1\" did not close"
    focus_main
}

# The Surfaces menu has no mnemonic: open Help with Alt+H and step right onto Surfaces, whose
# first entry is then highlighted. surfaces_item N chooses its N-th entry (0 is the first);
# surfaces_item N Up the N-th from the bottom (1 is the last).
surfaces_item() {
    focus_main
    xdotool key alt+h
    sleep 0.3
    xdotool key Right
    sleep 0.3
    for _ in $(seq "$1"); do
        xdotool key "${2:-Down}"
    done
    xdotool key Return
}

# type_path DIALOG PATH: types a path into a file dialog and accepts it.
type_path() {
    dialog "$1"
    xdotool type --delay 10 "$2"
    sleep 0.3
    xdotool key Return
    # The completer's list may have taken the first Return.
    if ! until_true 10 gone "$1"; then
        xdotool key Return
    fi
    closed "$1"
}

# The main window's title as shown, and a wait for a given one.
title() { xdotool getwindowname "$main" 2>/dev/null; }
titled() { [ "$(title)" = "$1" ]; }
expect_title() {
    until_true 25 titled "$1" || fail "the title is \"$(title)\", not \"$1\""
}

# drag_point SHOT first|last [hold]: drags a control point of the screenshot by (60, -40) in ten
# moves, the one with the smallest (first) or largest (last) x - y: bottom left or top right.
# With hold the button stays down.
drag_point() {
    local pick=tail
    [ "$2" = first ] && pick=head
    read -r px py < <(blobs "$1" | awk '{ print $1 - $2, $1, $2 }' | sort -n | $pick -n 1 |
        awk '{ print $2, $3 }')
    [ -n "${px:-}" ] || fail "no control point to drag"
    xdotool mousemove "$px" "$py" mousedown 1
    for i in $(seq 10); do
        sleep 0.05
        xdotool mousemove $((px + 6 * i)) $((py - 4 * i))
    done
    sleep 0.05
    [ "${3:-}" = hold ] || xdotool mouseup 1
}

# turn_view STEPS DX DY: a turn with Control and the left button from the view's centre
# (centre_x, centre_y), moving by (DX, DY) pixels a step.
turn_view() {
    xdotool mousemove "$centre_x" "$centre_y" keydown ctrl mousedown 1
    for i in $(seq "$1"); do
        sleep 0.05
        xdotool mousemove $((centre_x + $2 * i)) $((centre_y + $3 * i))
    done
    xdotool mouseup 1 keyup ctrl
}

# zoom_in: six wheel notches at the view's centre, so the 10-unit surface fills the view.
zoom_in() {
    xdotool mousemove "$centre_x" "$centre_y"
    for _ in 1 2 3 4 5 6; do
        xdotool click 4
        sleep 0.1
    done
}

# grey_view_found [whole]: finds the editor's 3-D view in a screenshot ("start") while it is
# empty: the largest grey area, at least 400 x 300 (menus and icons have a few grey pixels of
# their own). Sets view (WxH+X+Y) and view_area; with whole, true only once every pixel of that
# rectangle is grey, that is once the window has settled.
grey_view_found() {
    shot start
    view=$(convert "$work/start.png" -fill black +opaque "rgb(191,191,191)" \
        -fill white -opaque "rgb(191,191,191)" -define connected-components:verbose=true \
        -connected-components 4 null: 2>/dev/null |
        awk '/srgb\(255,255,255\)/ { print $4, $2 }' | sort -n | tail -n 1 | cut -d' ' -f2)
    [[ $view =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] &&
        [ "${BASH_REMATCH[1]}" -ge 400 ] && [ "${BASH_REMATCH[2]}" -ge 300 ] || return 1
    view_area=$((BASH_REMATCH[1] * BASH_REMATCH[2]))
    [ "${1:-}" != whole ] || [ "$(count start 191,191,191)" -eq "$view_area" ]
}

# start_editor [FILE]: starts the editor (standard error appended to the log).
start_editor() {
    (cd "$work" && exec env VELORIN_TRACE=1 "$velorin" "$@" >>"$work/stdout" 2>>"$work/stderr") &
    vpid=$!
}

#!/usr/bin/env bash
# Hostile files and another user, on the real editor: Import of a STEP or IGES file that crashes
# the translator and of one that keeps it working (Cancel after 2 s) leaves the editor and its
# surface as they were, and the surface is then edited and saved; SIGINT during an import ends
# the translator and writes the recovery copy; a recovery folder prepared by another user is
# neither offered nor written.
#
# usage: hostile.sh VELORIN VELORIN_TOOL [FOLDER_FOR_FAILED_SCREENSHOTS]
set -uo pipefail

. "$(dirname "$0")/lib.sh" "$@"

examples=$(cd "$here/../../examples" && pwd)
# The pictures are compared and searched whole: the editor is the only window.
view=1280x1024+0+0

# ---- the fixtures, from our own exports of the saddle ----
step=fixtures
"$tool" convert "$examples/saddle.dat" "$work/saddle.step" || fail "no STEP export"
"$tool" convert "$examples/saddle.dat" "$work/saddle.igs" || fail "no IGES export"
python3 - "$work" <<'PY' || fail "the fixtures could not be made"
import re, sys
work = sys.argv[1]
# The centre control point at 1e308: the translator's healing works on it for long.
step = open(work + "/saddle.step").read()
hang = re.sub(r"(#47 = CARTESIAN_POINT\('',\()[^,]*", r"\g<1>1.E308", step, count=1)
assert hang != step
open(work + "/hang.step", "w").write(hang)
# Composite curves that hold themselves, as the trimmed surface's boundary: the translator
# recurses until its stack runs out.
lines = [l for l in open(work + "/saddle.igs").read().split("\n") if len(l) >= 73]
sec = lambda s: [l[:72] for l in lines if l[72] == s]
S, G, D = sec("S"), sec("G"), sec("D")
P = {}
for l in lines:
    if l[72] == "P":
        P.setdefault(int(l[64:72]), "")
        P[int(l[64:72])] += l[:64].rstrip()
def add(kind, data):
    entry = len(D) + 1
    f = lambda v: str(v).rjust(8)
    D.append(f(kind) + f(1) + f(0) * 6 + "00000000")
    D.append(f(kind) + f(0) * 2 + f(1) + f(0) + " " * 24 + f(0))
    P[entry] = data
    return entry
first = len(D) + 1
add(102, "102,2,%d,%d;" % (first, first + 2))
add(102, "102,1,%d;" % first)
on = add(142, "142,1,3,%d,0,1;" % first)
P[1] = "144,3,1,0,%d;" % on
out, plines, placed = [], [], {}
for e in sorted(P):
    rest, start = P[e], len(plines) + 1
    while rest:
        cut = len(rest) if len(rest) <= 64 else rest.rfind(",", 0, 64) + 1
        plines.append(rest[:cut].ljust(64) + str(e).zfill(8))
        rest = rest[cut:]
    placed[e] = (start, len(plines) + 1 - start)
for i, l in enumerate(D):
    e = i // 2 * 2 + 1
    if e in placed:
        v = str(placed[e][0] if i % 2 == 0 else placed[e][1]).rjust(8)
        l = l[:8] + v + l[16:] if i % 2 == 0 else l[:24] + v + l[32:]
    D[i] = l
for s, ls in (("S", S), ("G", G), ("D", D), ("P", plines)):
    out += [l + s + str(i + 1).zfill(7) for i, l in enumerate(ls)]
tail = "S%07dG%07dD%07dP%07d" % (len(S), len(G), len(D), len(plines))
out.append(tail.ljust(72) + "T0000001")
open(work + "/crash.igs", "w").write("\n".join(out) + "\n")
PY
crash_says=$("$tool" convert "$work/crash.igs" - 2>&1 >/dev/null)
echo "$crash_says" | grep -q "the translator crashed on this file" ||
    fail "the crash fixture does not crash the translator: $crash_says"
echo "ok: fixtures made; velorin-tool says: $crash_says"

# ---- Import of the crashing file: a refusal, the editor and its surface stay ----
step=import-crash
cp "$examples/saddle.dat" "$work/work.dat"
start_editor "$work/work.dat"
main=$(window "work.dat - Velorin") || fail "the editor did not open work.dat"
sleep 1
shot before-import
focus_main
xdotool key alt+f
sleep 0.3
xdotool key i
type_path Import "$work/crash.igs"
translators() { pgrep -P "$vpid" -f velorin-translator | wc -l; }
no_translator() { [ "$(translators)" -eq 0 ]; }
not() { ! "$@"; }
# The progress window may show first, while the translator still runs; the message box is the
# one with the orange warning sign.
until_true 100 no_translator || fail "the crashing translator does not end"
warning_shown() {
    shot crash-message
    [ "$(convert "$work/crash-message.png" -fx 'r > 0.8 && g > 0.35 && g < 0.7 && b < 0.25' \
        -format '%[fx:round(mean*w*h)]' info:)" -gt 30 ]
}
until_true 100 warning_shown || fail "no message about the crashing file"
# Return on every window of that name: a progress window on its way out may still be listed.
close_message() {
    local id
    for id in $(xdotool search --onlyvisible --name "^Velorin\$" 2>/dev/null); do
        xdotool windowfocus --sync "$id" 2>/dev/null && xdotool key Return
    done
    sleep 0.3
    gone Velorin
}
until_true 25 close_message || fail "the message did not close"
focus_main
kill -0 "$vpid" 2>/dev/null || fail "the editor died with the translator"
expect_title "work.dat - Velorin"
grep -q "segmentation fault" "$work/stderr" 2>/dev/null &&
    echo "(the translator's own report reached the editor's standard error)"
same_as_before() { shot after-crash && same before-import after-crash; }
until_true 25 same_as_before || fail "the view changed after the refused import"
echo "ok: Import of a file that crashes the translator says so; the editor and its surface stay"

# ---- Import of the hanging file: the progress window, Cancel after 2 s ----
step=import-hang
xdotool key alt+f
sleep 0.3
xdotool key i
type_path Import "$work/hang.step"
progress=$(window Velorin) || fail "no progress window appeared"
sleep 2
[ "$(translators)" -eq 1 ] || fail "no translator process is working"
shot progress
xdotool windowfocus --sync "$progress" 2>/dev/null
xdotool key Escape
until_true 25 gone Velorin || fail "Cancel did not close the progress window"
until_true 25 no_translator || fail "the translator still runs after Cancel"
focus_main
expect_title "work.dat - Velorin"
until_true 25 same_as_before || fail "the view changed after the cancelled import"
echo "ok: the progress window shows while the translator works; Cancel ends it and keeps the surface"

# ---- the surface it had is edited and saved ----
step=edit-save
shot edit
drag_point edit last
expect_title "work.dat* - Velorin"
xdotool key ctrl+s
expect_title "work.dat - Velorin"
[ "$("$tool" check "$work/work.dat")" = ok ] || fail "the saved file does not check"
cmp -s "$work/work.dat" "$examples/saddle.dat" && fail "Save did not write the moved point"
echo "ok: the surface is edited and saved after both imports"

# ---- SIGINT (Ctrl+C in its terminal) while the translator works: the child ends, and the
# recovery copy is written as SIGTERM writes it ----
step=interrupt-during-import
shot edited-again
drag_point edited-again first
expect_title "work.dat* - Velorin"
xdotool key alt+f
sleep 0.3
xdotool key i
box=$(window Velorin) || fail "Import did not ask about the changes"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Tab space
type_path Import "$work/hang.step"
working() { [ "$(translators)" -eq 1 ]; }
until_true 50 working || fail "no translator process is working"
window Velorin >/dev/null || fail "no progress window appeared"
# The translator's command line need not name the file (a prepared one takes it on its input):
# it is followed by its process number.
children=$(pgrep -P "$vpid" -f velorin-translator | tr '\n' ' ')
[ -n "$children" ] || fail "the working translator has no process number"
kill -INT "$vpid"
wait "$vpid"
status=$?
vpid=
[ "$status" -eq 130 ] || fail "the editor ended with status $status, not as SIGINT ends it"
left() {
    for child in $children; do
        grep -qs velorin-translator "/proc/$child/cmdline" && return 0
    done
    return 1
}
until_true 25 not left || fail "the translator outlived the editor"
copies=$(ls "$work/state/velorin/recovery/"*.dat 2>/dev/null | wc -l)
[ "$copies" -eq 1 ] || fail "SIGINT left $copies recovery copies, not 1"
echo "ok: SIGINT during an import ends the translator and the editor, and writes the recovery copy"

# ---- a recovery folder another user prepared: nothing offered, nothing written ----
step=planted-recovery
if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then
    echo "skip: the planted recovery folder needs root and the user nobody"
    exit 0
fi
shared="$work/shared"
mkdir -m 1777 "$shared"
chmod 755 "$work"
folder="$shared/velorin/recovery"
# The other user may not reach the repository's folder (a clone made 0700): the planted copy
# comes from a readable copy here.
cp "$examples/wave.dat" "$shared/seed.dat"
chmod 644 "$shared/seed.dat"
setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c "
    mkdir -m 777 '$shared/velorin' '$folder' && chmod 777 '$shared/velorin' '$folder' &&
    cp '$shared/seed.dat' '$folder/1-0123456789abcdef.dat' &&
    printf 'velorin recovery 1\npid 1\npath %s\n' '$work/work.dat' >'$folder/1-0123456789abcdef.info' &&
    touch '$folder/1-0123456789abcdef.lock' && chmod 666 '$folder/1-0123456789abcdef.lock'" ||
    fail "the other user could not prepare the folder"
before=$(md5sum <"$work/work.dat")
XDG_STATE_HOME="$shared" start_editor
main=$(window "Untitled - Velorin") || fail "the editor did not start"
sleep 3
xdotool search --onlyvisible --name "^Velorin\$" >/dev/null 2>&1 &&
    fail "the editor offered or said something about the planted copy"
shot planted
focus_main
xdotool key ctrl+o
type_path Open "$work/work.dat"
expect_title "work.dat - Velorin"
points_shown() { shot planted-open && [ "$(blobs planted-open | wc -l)" -gt 0 ]; }
until_true 50 points_shown || fail "work.dat shows no control points"
drag_point planted-open first
expect_title "work.dat* - Velorin"
sleep 2
ls -la "$folder" | grep -v "^total" | sed 's/^/    /'
[ "$(find "$folder" -user "$(id -u)" | wc -l)" -eq 0 ] ||
    fail "the editor wrote into the other user's folder"
[ "$(md5sum <"$work/work.dat")" = "$before" ] || fail "the owner's file changed"
echo "ok: a recovery folder of another user is neither offered nor written; work.dat untouched"

#!/usr/bin/env bash
# Runs a program on the current X display, waits for its window titled Brindle (at least 300 pixels
# wide: Wine also names helper windows after the program) and saves a picture of the screen cut to
# that window, then ends the program.
#   scripts/windows/window-picture.sh OUT.png PROGRAM [ARGUMENTS...]
set -euo pipefail
out="$1"; shift
"$@" >/dev/null 2>&1 &
app=$!
# The size and absolute position of the window, e.g. 858x398+374+404 from
# `0x800005 "Brindle": ("brindle.exe" "brindle.exe")  858x398+374+404  +374+404`.
window_geometry() {
    xwininfo -root -tree 2>/dev/null | grep -F '"Brindle": ' |
        sed -nE 's/.* (([3-9][0-9]{2}|[0-9]{4,})x[0-9]+)[+-][0-9]+[+-][0-9]+ +([+-][0-9]+[+-][0-9]+)$/\1\3/p' | head -1 || true
}
geometry=""
for _ in $(seq 1 600); do
    geometry="$(window_geometry)"
    [ -n "$geometry" ] && break
    sleep 0.1
done
if [ -z "$geometry" ]; then
    echo "no window titled Brindle appeared" >&2
    kill "$app" 2>/dev/null || true
    exit 1
fi
sleep 4 # let it take its size and paint
geometry="$(window_geometry)"
import -window root -crop "$geometry" +repage "$out"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

#!/usr/bin/env bash
# The Windows standalone's window under Wine against the Linux standalone's, each on a virtual
# display of its own: both open a window titled Brindle, of the same size, and the pictures of
# the two agree once the text is blurred away.
#   scripts/windows/window-check.sh LINUX_STANDALONE WINDOWS_STANDALONE_EXE SCRATCH_DIR
# The comparison: both pictures scaled down to an eighth (a glyph of a different font, hinting or
# anti-aliasing becomes a slightly different grey, a misplaced or missing panel stays a block),
# then the share of pixels that differ by more than 12% of the colour range must stay under 3%.
# WINEPREFIX must be set.
set -euo pipefail

linux_app="$1"
windows_app="$2"
scratch="$3"
rm -rf "$scratch"
mkdir -p "$scratch"

# Each program on a fresh virtual display of its own.
picture() {
    xvfb-run -a -s "-screen 0 1600x1200x24" "$(dirname "$0")/window-picture.sh" "$@"
}

picture "$scratch/linux.png" "$linux_app"
picture "$scratch/windows.png" wine "$windows_app"
wineserver -k 2>/dev/null || true

linux_size="$(identify -format '%wx%h' "$scratch/linux.png")"
windows_size="$(identify -format '%wx%h' "$scratch/windows.png")"
echo "window sizes: Linux $linux_size, Windows $windows_size"
[ "$linux_size" = "$windows_size" ] || { echo "FAIL: the windows differ in size" >&2; exit 1; }

full="$(compare -metric AE "$scratch/linux.png" "$scratch/windows.png" /dev/null 2>&1 || true)"
echo "pixels differing at full size (text drawn by another rasteriser, for information): ${full%% *}"
convert "$scratch/linux.png" -scale 12.5% "$scratch/linux-small.png"
convert "$scratch/windows.png" -scale 12.5% "$scratch/windows-small.png"
pixels="$(identify -format '%[fx:w*h]' "$scratch/linux-small.png")"
different="$(compare -metric AE -fuzz 12% "$scratch/linux-small.png" "$scratch/windows-small.png" "$scratch/difference.png" 2>&1 || true)"
different="${different%% *}"
share="$(awk -v d="$different" -v p="$pixels" 'BEGIN { printf "%.2f", 100 * d / p }')"
echo "pixels differing after scaling to an eighth: $different of $pixels ($share%)"
awk -v s="$share" 'BEGIN { exit !(s < 3.0) }' || { echo "FAIL: the Windows window looks different from Linux's (see $scratch)" >&2; exit 1; }
echo "ok   the Windows window matches Linux's"

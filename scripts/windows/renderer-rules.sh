#!/usr/bin/env bash
# The Windows renderer's file rules, under Wine, in real files in a scratch folder:
#   scripts/windows/renderer-rules.sh ARTEFACTS_DIR SCRATCH_DIR
# ARTEFACTS_DIR holds brindle-render.exe and VST3/Brindle.vst3. WINEPREFIX must be set.
set -euo pipefail

artefacts="$1"
scratch="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
renderer="$artefacts/brindle-render.exe"
bundle="$artefacts/VST3/Brindle.vst3"
rm -rf "$scratch"
mkdir -p "$scratch"

windows_path() { local p="$1"; echo "Z:${p//\//\\}"; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs the renderer with a MIDI file and an output (Unix paths), plus other arguments; sets
# `status` and `output` (what it printed on both streams).
render() {
    local midi="$1" out="$2"; shift 2
    set +e
    output="$(wine "$renderer" --plugin "$(windows_path "$bundle")" --midi "$(windows_path "$midi")" \
                  --out "$out" --seconds 2 "$@" 2>&1)"
    status=$?
    set -e
}

# Old contents that a refused or failed render must leave as they were.
old_file() { printf 'old contents\nkept\n' > "$1"; }
is_old() { [ "$(cat "$1")" = "$(printf 'old contents\nkept\n')" ]; }
is_wav() { [ "$(head -c 4 "$1")" = "RIFF" ] && [ "$(dd if="$1" bs=1 skip=8 count=4 status=none)" = "WAVE" ]; }
no_temporaries() { ! ls -A "$1" | grep -q '^\.'; }

midi="$scratch/song.mid"
cp "$root/examples/demo.mid" "$midi"
midi_sum="$(sha256sum < "$midi")"

echo "--- refusals: the output is an input, by identity whatever the path, or no file to write"
# name | output as the Windows program is given it | what to make there first
refusals=(
    "the MIDI file itself|$(windows_path "$midi")|"
    "the MIDI file in other letter case|$(windows_path "$scratch/SONG.MID")|"
    "the MIDI file through ..|$(windows_path "$scratch/sub/../song.mid")|mkdir $scratch/sub"
    "a hard link to the MIDI file|$(windows_path "$scratch/linked.wav")|ln $midi $scratch/linked.wav"
    "the module inside the plug-in bundle|$(windows_path "$bundle/Contents/x86_64-win/Brindle.vst3")|"
    "a folder|$(windows_path "$scratch/folder")|mkdir $scratch/folder"
    "a read-only file|$(windows_path "$scratch/readonly.wav")|readonly"
)
module_sum="$(sha256sum < "$bundle/Contents/x86_64-win/Brindle.vst3")"
for entry in "${refusals[@]}"; do
    IFS='|' read -r name out setup <<<"$entry"
    case "$setup" in
        "") ;;
        readonly) old_file "$scratch/readonly.wav"; chmod a-w "$scratch/readonly.wav" ;;
        *) $setup ;;
    esac
    render "$midi" "$out"
    if [ "$status" -ne 2 ] || ! grep -q "is refused" <<<"$output"; then
        fail "$name: expected a refusal (status 2), got $status: $output"
    else
        echo "ok   $name: refused"
    fi
done
[ "$(sha256sum < "$midi")" = "$midi_sum" ] || fail "the MIDI file changed"
[ "$(sha256sum < "$bundle/Contents/x86_64-win/Brindle.vst3")" = "$module_sum" ] || fail "the plug-in module changed"
is_old "$scratch/readonly.wav" || fail "the read-only file changed"
no_temporaries "$scratch" || fail "temporary files left: $(ls -A "$scratch")"

echo "--- replacing a file: atomically, in binary, keeping nothing of the old"
target="$scratch/replace.wav"
old_file "$target"
render "$midi" "$(windows_path "$target")"
if [ "$status" -ne 0 ]; then
    fail "replacing: status $status: $output"
elif ! is_wav "$target"; then
    fail "replacing: the result is no WAV file"
else
    echo "ok   an existing file replaced by the render"
fi
no_temporaries "$scratch" || fail "temporary files left: $(ls -A "$scratch")"

echo "--- non-ASCII paths in and out"
unicode="$scratch/Über Ωmega"
mkdir -p "$unicode"
cp "$midi" "$unicode/Lied ü.mid"
render "$unicode/Lied ü.mid" "$(windows_path "$unicode/Ω ü.wav")"
render "$midi" "$(windows_path "$scratch/ascii.wav")"
if [ ! -f "$unicode/Ω ü.wav" ]; then
    fail "non-ASCII paths: no file at $unicode/Ω ü.wav ($(ls "$unicode")): $output"
elif ! cmp -s "$unicode/Ω ü.wav" "$scratch/ascii.wav"; then
    fail "non-ASCII paths: the render differs from the same render at an ASCII path"
else
    echo "ok   read Über Ωmega/Lied ü.mid, wrote Über Ωmega/Ω ü.wav"
fi

echo "--- an interrupted render (Ctrl+C) leaves the old file and no temporary"
target="$scratch/interrupted.wav"
old_file "$target"
wine "$renderer" --plugin "$(windows_path "$bundle")" --midi "$(windows_path "$midi")" \
    --out "$(windows_path "$target")" --seconds 3000 --rate 96000 >/dev/null 2>&1 &
pid=$!
# Wait for the temporary to appear (the render has started writing), then interrupt.
for _ in $(seq 1 300); do
    ls -A "$scratch" | grep -q '^\.interrupted\.wav\.' && break
    sleep 0.1
done
ls -A "$scratch" | grep -q '^\.interrupted\.wav\.' || fail "interruption: the render never started writing"
sleep 1
kill -INT "$pid"
set +e
wait "$pid"
interrupted_status=$?
set -e
if [ "$interrupted_status" -eq 0 ]; then
    fail "interruption: the render finished (status 0) instead of stopping"
elif ! is_old "$target"; then
    fail "interruption: the old file changed"
else
    echo "ok   interrupted (status $interrupted_status): the old file is as it was"
fi
no_temporaries "$scratch" || fail "interruption: temporary files left: $(ls -A "$scratch")"

chmod -R u+w "$scratch"
if [ "$failures" -ne 0 ]; then
    echo "$failures renderer rule(s) failed" >&2
    exit 1
fi
echo "all renderer rules hold"

#!/usr/bin/env bash
# The Windows installer and zip (scripts/package-windows.sh) under Wine: the installer run silently
# puts every file where it belongs, with a Start-menu entry and a registered uninstaller; the
# registered uninstaller run silently removes all of it; the zip holds the same files.
#   scripts/windows/installer-check.sh WINDOWS_BUILD_DIR SCRATCH_DIR
# WINEPREFIX must be set.
set -euo pipefail

build="$1"
scratch="$2"
artefacts="$build/Brindle_artefacts/Release"
installer="$(ls "$build"/package/Brindle-*-win64-setup.exe)"
zip="$(ls "$build"/package/Brindle-*-win64.zip)"
drive="$WINEPREFIX/drive_c"
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brindle'
# Where each file must land | the built file it must equal
files=(
    "$drive/Program Files/Common Files/VST3/Brindle.vst3/Contents/x86_64-win/Brindle.vst3|$artefacts/VST3/Brindle.vst3/Contents/x86_64-win/Brindle.vst3"
    "$drive/Program Files/Brindle/Brindle.exe|$artefacts/Standalone/Brindle.exe"
    "$drive/Program Files/Brindle/brindle-render.exe|$artefacts/brindle-render.exe"
)
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Brindle.lnk"
uninstaller="$drive/Program Files/Brindle/Uninstall.exe"

# Waits up to 60 s for a condition: the silent (un)installer returns before it is done.
wait_for() {
    for _ in $(seq 1 600); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
gone() { [ ! -e "$drive/Program Files/Brindle" ] && [ ! -e "$drive/Program Files/Common Files/VST3/Brindle.vst3" ] && [ ! -e "$shortcut" ]; }

# A leftover of an earlier run would make the checks below meaningless.
gone || { echo "error: Brindle is already installed in $WINEPREFIX" >&2; exit 1; }

wine "$installer" /S
wait_for test -f "$uninstaller" || fail "the installer did not finish"
for entry in "${files[@]}"; do
    IFS='|' read -r landed built <<<"$entry"
    if cmp -s "$landed" "$built"; then echo "ok   installed: ${landed#"$drive/"}"; else fail "not installed as built: $landed"; fi
done
# Every file of the bundle, not just its module.
(cd "$artefacts/VST3/Brindle.vst3" && find . -type f | sort) > "$scratch/bundle-built"
(cd "$drive/Program Files/Common Files/VST3/Brindle.vst3" && find . -type f | sort) > "$scratch/bundle-installed"
cmp -s "$scratch/bundle-built" "$scratch/bundle-installed" || fail "the installed bundle's files differ from the built bundle's"
[ -f "$shortcut" ] && echo "ok   Start-menu entry" || fail "no Start-menu entry at $shortcut"
registered="$(wine reg query "$key" /v QuietUninstallString 2>/dev/null | tr -d '\r' || true)"
grep -q 'Uninstall.exe" /S' <<<"$registered" && echo "ok   uninstaller registered" || fail "no uninstaller registered under $key: $registered"

# The installed renderer finds the installed plug-in by itself, in the shared VST3 folder.
demo="$(cd "$(dirname "$0")/../.." && pwd)/examples/demo.mid"
rendered="$(wine "C:\\Program Files\\Brindle\\brindle-render.exe" --midi "Z:${demo//\//\\}" \
                 --out "Z:${scratch//\//\\}\\installed.wav" --seconds 1 2>&1 || true)"
if grep -q 'Common Files\\VST3\\Brindle.vst3 (installed for all users)' <<<"$rendered" && [ -s "$scratch/installed.wav" ]; then
    echo "ok   the installed renderer rendered with the installed plug-in"
else
    fail "the installed renderer did not find the installed plug-in: $rendered"
fi

# The uninstaller as Windows' settings would run it silently: the registered command.
wine "C:\\Program Files\\Brindle\\Uninstall.exe" /S
if wait_for gone; then echo "ok   uninstalled: the programs, the bundle and the Start-menu entry are gone"; else fail "left after uninstalling: $(ls -R "$drive/Program Files/Brindle" "$drive/Program Files/Common Files/VST3" 2>&1 | head -20)"; fi
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstaller's registry key is still there" || echo "ok   registry key removed"

# The zip: the same files as the installer's.
mkdir -p "$scratch/zip"
unzip -q "$zip" -d "$scratch/zip"
top="$(ls "$scratch/zip")"
for pair in "VST3/Brindle.vst3/Contents/x86_64-win/Brindle.vst3|VST3/Brindle.vst3/Contents/x86_64-win/Brindle.vst3" \
            "Brindle/Brindle.exe|Standalone/Brindle.exe" "Brindle/brindle-render.exe|brindle-render.exe"; do
    IFS='|' read -r inzip built <<<"$pair"
    cmp -s "$scratch/zip/$top/$inzip" "$artefacts/$built" && echo "ok   zip: $top/$inzip" || fail "zip: $inzip is not the built file"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures installer check(s) failed" >&2
    exit 1
fi

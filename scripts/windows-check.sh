#!/usr/bin/env bash
# Checks the Windows build under Wine (scripts/test.sh --all runs it last):
#   1. builds it with its unit tests (scripts/build-windows.sh --tests) and runs those tests under
#      Wine through CTest (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR);
#   2. renders a table of songs with the Windows renderer hosting the Windows VST3 and compares
#      each WAV byte for byte with the Linux renderer's from the Linux Release tree;
#   3. the renderer's file rules on Windows (scripts/windows/renderer-rules.sh);
#   4. the installer and the zip (packaging/windows), installed and uninstalled silently;
#   5. the standalone's window on a virtual display, compared with the Linux standalone's.
#   scripts/windows-check.sh [--linux-build DIR] [WINDOWS_BUILD_DIR]
# The Linux tree must hold a Release build of Brindle_VST3, Brindle_Standalone and brindle-render.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
linux="$root/build"
if [ "${1:-}" = "--linux-build" ]; then linux="$(cd "$2" && pwd)"; shift 2; fi
win="${1:-$root/build-windows}"
jobs="$(nproc 2>/dev/null || echo 2)"
started=$SECONDS
section() { echo; echo "=== windows: $* ($((SECONDS - started)) s)"; }

section "cross-build with the unit tests"
"$root/scripts/build-windows.sh" --tests "$win"
"$root/scripts/package-windows.sh" "$win"

# A Wine prefix of our own under the build tree, made once; no debug chatter, no prompts to
# install Wine's Mono or Gecko (nothing here needs them).
export WINEPREFIX="$win/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    section "Wine prefix"
    wineboot -i
fi

section "unit tests under Wine"
(cd "$win" && ctest --output-on-failure -j "$jobs" --timeout 900)

artefacts="$win/Brindle_artefacts/Release"
linux_artefacts="$linux/Brindle_artefacts/Release"
for needed in "$linux_artefacts/brindle-render" "$linux_artefacts/VST3/Brindle.vst3" "$linux_artefacts/Standalone/Brindle"; do
    [ -e "$needed" ] || { echo "error: $needed is missing: build the Linux Release tree first" >&2; exit 1; }
done
work="$win/windows-check"
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"

# A Unix path as the Windows programs see it (Wine's drive Z: is /).
windows_path() { local p="$1"; echo "Z:${p//\//\\}"; }

section "renders: the Windows renderer hosting the Windows VST3 against the Linux build, byte for byte"
demo="$root/examples/demo.mid"
bank="$root/examples/demo.brall"
# name | renderer arguments besides --midi, --plugin and --out
renders=(
    "demo|--bank $bank --set sample=1 --set ornament=1"
    "demo-drum-16bit-44k-odd-blocks|--bank $bank --set sample=2 --set ornament=4 --rate 44100 --block 333 --bits 16"
    "demo-bass-24bit-96k-band-limited|--bank $bank --set sample=3 --set envShape=0 --rate 96000 --bits 24 --set bandLimited=1"
    "demo-glide-32bit|--bank $bank --set sample=4 --set cmdType=3 --set cmdSpeed=1 --set cmdSteps=24 --bits 32"
)
for factory in "$root"/Resources/Factory/*.brall; do
    name="$(basename "$factory" .brall)"
    renders+=("factory-$name|--bank factory:$name --seconds 6 --bits 24")
done

failed=0
printf '%-36s %10s  %s\n' "render" "bytes" "result"
for entry in "${renders[@]}"; do
    name="${entry%%|*}"
    read -r -a args <<<"${entry#*|}"
    windows_args=()
    for arg in "${args[@]}"; do
        if [[ "$arg" == /* ]]; then windows_args+=("$(windows_path "$arg")"); else windows_args+=("$arg"); fi
    done
    "$linux_artefacts/brindle-render" --plugin "$linux_artefacts/VST3/Brindle.vst3" --midi "$demo" \
        --out "$work/linux/$name.wav" "${args[@]}" >/dev/null
    wine "$artefacts/brindle-render.exe" --plugin "$(windows_path "$artefacts/VST3/Brindle.vst3")" \
        --midi "$(windows_path "$demo")" --out "$(windows_path "$work/windows/$name.wav")" "${windows_args[@]}" >/dev/null
    size="$(stat -c %s "$work/linux/$name.wav")"
    if cmp -s "$work/linux/$name.wav" "$work/windows/$name.wav"; then
        printf '%-36s %10s  %s\n' "$name" "$size" "identical"
    else
        printf '%-36s %10s  %s\n' "$name" "$size" "DIFFERENT"
        failed=1
    fi
done
[ "$failed" -eq 0 ] || { echo "error: the Windows renders differ from the Linux ones" >&2; exit 1; }

section "the renderer's file rules on Windows"
"$root/scripts/windows/renderer-rules.sh" "$artefacts" "$work/rules"

section "installer and zip under Wine"
"$root/scripts/windows/installer-check.sh" "$win" "$work/installer"

section "the standalone's window under Wine against Linux's"
"$root/scripts/windows/window-check.sh" "$linux_artefacts/Standalone/Brindle" "$artefacts/Standalone/Brindle.exe" "$work/window"

section "Windows checks passed"

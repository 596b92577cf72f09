#!/usr/bin/env bash
# Packs a Windows build (scripts/build-windows.sh) as an installer and a zip of the same files:
#   scripts/package-windows.sh [BUILD_DIR]
# Writes BUILD_DIR/package/Brindle-<version>-win64-setup.exe and Brindle-<version>-win64.zip.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-windows}"
artefacts="$build/Brindle_artefacts/Release"
version="$(sed -n 's/^project(Brindle VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
out="$build/package"
for needed in VST3/Brindle.vst3/Contents/x86_64-win/Brindle.vst3 Standalone/Brindle.exe brindle-render.exe; do
    [ -f "$artefacts/$needed" ] || { echo "error: $artefacts/$needed is missing: run scripts/build-windows.sh" >&2; exit 1; }
done
rm -rf "$out"
mkdir -p "$out"

makensis -V2 -DVERSION="$version" -DARTEFACTS="$artefacts" -DOUTFILE="$out/Brindle-$version-win64-setup.exe" \
    "$root/packaging/windows/brindle.nsi"

# The zip: the bundle to copy into a VST3 folder, and the two programs.
stage="$out/zip/Brindle-$version-win64"
mkdir -p "$stage/VST3" "$stage/Brindle"
cp -r "$artefacts/VST3/Brindle.vst3" "$stage/VST3/"
cp "$artefacts/Standalone/Brindle.exe" "$artefacts/brindle-render.exe" "$stage/Brindle/"
(cd "$out/zip" && zip -q -r -X "$out/Brindle-$version-win64.zip" "Brindle-$version-win64")
rm -rf "$out/zip"
echo "Packed: $out/Brindle-$version-win64-setup.exe, $out/Brindle-$version-win64.zip"

#!/usr/bin/env bash
# Main job: installs what the build needs, builds Brindle in Release, installs the plug-in
# for the current user (~/.vst3, ~/.lv2, ~/.local/bin) and renders the demo song through the
# freshly built VST3 into demo.wav.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLE_INSTALL_FOR_USER=ON -DBRINDLE_BUILD_TESTS=OFF
cmake --build "$build" -j "$jobs"

artefacts="$build/Brindle_artefacts/Release"
echo
echo "Installed for $(id -un):"
for bundle in "$HOME/.vst3/Brindle.vst3" "$HOME/.lv2/Brindle.lv2"; do
    [ -e "$bundle" ] && echo "  $bundle"
done
if [ -x "$artefacts/Standalone/Brindle" ]; then
    mkdir -p "$HOME/.local/bin"
    cp "$artefacts/Standalone/Brindle" "$HOME/.local/bin/Brindle"
    echo "  $HOME/.local/bin/Brindle (standalone)"
fi

echo
echo "Rendering the demo through $artefacts/VST3/Brindle.vst3:"
"$artefacts/brindle-render" --plugin "$artefacts/VST3/Brindle.vst3" --midi "$root/examples/demo.mid" \
    --bank "$root/examples/demo.brall" --set sample=1 --set ornament=1 --out "$root/demo.wav"
echo "  $root/demo.wav"

#!/usr/bin/env bash
# Builds the Debian package twice (revisions 1 and 2, the first checked by lintian) and installs it
# the way a musician does, in a throw-away root: an overlay over this machine's own root file
# system, in a mount namespace of its own, so that nothing is installed into the real system and
# everything written vanishes when the check ends. In that root it checks that
#   - apt-get installs the package (dependencies from Debian's archive),
#   - /usr/bin/brindle-render finds the installed VST3 by itself and renders the demo to the same
#     samples as the build tree's renderer,
#   - lv2info finds the LV2 in /usr/lib/lv2 and Ardour's VST3 scanner the VST3 in /usr/lib/vst3,
#   - the menu entry is valid and the binaries are stripped,
#   - revision 2 installs over revision 1,
#   - purging the package leaves no file of it behind.
#   scripts/package-check.sh [--build-dir DIR]
# Needs root (or sudo) for the namespace and the overlay; without either it skips, saying so.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

case "${1:-}" in
    "") ;;
    --build-dir) build="$(realpath -m "$2")" ;;
    --inside) ;;
    *) echo "usage: $0 [--build-dir DIR]" >&2; exit 2 ;;
esac

#------------------------------------------------------------------------------ in the namespace
# Runs as root in a private mount namespace: builds the throw-away root and runs the checks in it.
if [ "${1:-}" = --inside ]; then
    work="$2"
    layer="$work/layer"
    mkdir -p "$layer"
    mount -t tmpfs -o size=8g,mode=0755 tmpfs "$layer"
    mkdir "$layer/upper" "$layer/work" "$layer/root"
    if ! mount -t overlay overlay -o "lowerdir=/,upperdir=$layer/upper,workdir=$layer/work" "$layer/root"; then
        echo "error: no overlay over / here, so no throw-away root to install the package into" >&2
        exit 1
    fi
    newroot="$layer/root"
    mount -t proc proc "$newroot/proc"
    mount --rbind /dev "$newroot/dev"
    mount --rbind /sys "$newroot/sys"
    mount -t tmpfs tmpfs "$newroot/tmp"
    mount -t tmpfs tmpfs "$newroot/run"
    mkdir "$newroot/tmp/check"
    cp "$work"/*.deb "$work/reference.wav" "$root/scripts/package-check-inside.sh" "$newroot/tmp/check/"
    exec chroot "$newroot" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        bash /tmp/check/package-check-inside.sh /tmp/check
fi

#------------------------------------------------------------------------------ outside
run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
        run_as_root=(sudo)
    else
        echo "SKIP: the package check installs into a throw-away root, which needs root or sudo"
        exit 0
    fi
fi

work="$build/package-check"
rm -rf "$work"
mkdir -p "$work"

echo "Packages (revision 2 to install over revision 1):"
"$root/scripts/package-deb.sh" --build-dir "$build" --revision 1 --out "$work"
"$root/scripts/package-deb.sh" --build-dir "$build" --revision 2 --out "$work" --no-lintian
echo "($SECONDS s) installing in a throw-away root:"

# The build tree's renderer gives the samples the installed one must reproduce.
"$build/Brindle_artefacts/Release/brindle-render" --plugin "$build/Brindle_artefacts/Release/VST3/Brindle.vst3" \
    --midi "$root/examples/demo.mid" --bank "$root/examples/demo.brall" --set sample=1 --set ornament=1 \
    --out "$work/reference.wav" >/dev/null

# Everything mounted below lives in the new mount namespace only and goes with it.
"${run_as_root[@]}" unshare --mount --propagation private "$0" --inside "$work"

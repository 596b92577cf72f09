#!/usr/bin/env bash
# Builds Brindle for Windows x64 on Debian 12: the VST3 bundle, the standalone and the renderer,
# cross-built with MinGW-w64 and linked statically, in build-windows/ (or the folder given).
#   scripts/build-windows.sh [--tests] [BUILD_DIR]
# It installs its packages (scripts/windows-packages.txt), cross-builds libpng and libjpeg-turbo
# from Debian's source packages at the versions pinned below (once: the result is kept under
# BUILD_DIR/image-libs), then configures and builds with cmake/toolchains/mingw-w64-x86_64.cmake.
# With --tests it also builds the unit tests that scripts/windows-check.sh runs under Wine.
set -euo pipefail

tests=OFF
if [ "${1:-}" = "--tests" ]; then tests=ON; shift; fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-windows}"
jobs="$(nproc 2>/dev/null || echo 2)"
export CCACHE_BASEDIR="$root"

# The image libraries, as Debian 12 ships them: source package, version, SHA-256 of its .dsc.
# dpkg-source checks every file of the package against the .dsc, so the .dsc's checksum pins all.
png_package=libpng1.6
png_version=1.6.39-2+deb12u5
png_dsc_sha256=7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188
jpeg_package=libjpeg-turbo
jpeg_version=1:2.1.5-2
jpeg_dsc_sha256=d718ead0dfbcbc8523665c02a7f7152e31039ded641d022868722623bb3b486d

"$root/scripts/install-deps.sh" "$root/scripts/windows-packages.txt"

run_as_root=()
[ "$(id -u)" -eq 0 ] || run_as_root=(sudo)

# apt-get source needs the source lists of the same suites as the binary ones.
ensure_source_lists() {
    if apt-cache showsrc "$png_package" 2>/dev/null | grep -qx "Version: $png_version" &&
       apt-cache showsrc "$jpeg_package" 2>/dev/null | grep -qx "Version: $jpeg_version"; then
        return
    fi
    local list=/etc/apt/sources.list.d/brindle-deb-src.sources
    echo "Adding Debian 12's source lists ($list)"
    "${run_as_root[@]}" tee "$list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    "${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
}

libs="$build/image-libs"
prefix="$libs/prefix"
stamp="$prefix/.built-from"
want="$png_package $png_version $png_dsc_sha256; $jpeg_package $jpeg_version $jpeg_dsc_sha256"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"

# Fetches and unpacks one pinned source package into $libs/src; prints the unpacked folder.
fetch_source() {
    local package="$1" version="$2" sha256="$3"
    local upstream="${version#*:}"; upstream="${upstream%-*}"
    local dsc="${package}_${version#*:}.dsc"
    mkdir -p "$libs/src"
    (
        cd "$libs/src"
        if [ ! -f "$dsc" ]; then
            apt-get source --download-only "$package=$version" >&2
        fi
        echo "$sha256  $dsc" | sha256sum --check --quiet >&2 ||
            { echo "error: $dsc is not the pinned one" >&2; exit 1; }
        rm -rf "$package-$upstream"
        dpkg-source -x "$dsc" "$package-$upstream" >&2
    )
    echo "$libs/src/$package-$upstream"
}

build_image_libraries() {
    ensure_source_lists
    rm -rf "$prefix" "$libs/build"
    local png_src jpeg_src
    png_src="$(fetch_source "$png_package" "$png_version" "$png_dsc_sha256")"
    jpeg_src="$(fetch_source "$jpeg_package" "$jpeg_version" "$jpeg_dsc_sha256")"
    local common=(--toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
                  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

    cmake -S "$png_src" -B "$libs/build/png" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
          -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
    cmake --build "$libs/build/png" -j "$jobs" --target install

    cmake -S "$jpeg_src" -B "$libs/build/jpeg" "${common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
          -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DCMAKE_INSTALL_DEFAULT_COMPONENT_NAME=lib
    cmake --build "$libs/build/jpeg" -j "$jobs" --target install
    # JUCE reads the library's internals (JPEG_INTERNALS), as Debian's package allows.
    cp "$jpeg_src/jpegint.h" "$prefix/include/"
    # JUCE includes <windows.h> before the library and wraps it in a namespace of its own, in which
    # `boolean` must exist: declare it there even when the Windows headers have declared it already.
    sed -i 's/^#ifndef __RPCNDR_H__.*$/#if 1 \/* boolean is declared in any case *\//' "$prefix/include/jconfig.h"
    grep -q "typedef unsigned char boolean;" "$prefix/include/jconfig.h" ||
        { echo "error: jconfig.h has no typedef of boolean to keep" >&2; exit 1; }

    echo "$want" > "$stamp"
}

if [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
    echo "=== Cross-building libpng $png_version and libjpeg-turbo $jpeg_version"
    build_image_libraries
else
    echo "=== libpng and libjpeg-turbo already built ($prefix)"
fi

echo "=== Brindle for Windows x64 in $build"
cmake -S "$root" -B "$build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DBRINDLE_WINDOWS_DEPS="$prefix" -DBRINDLE_BUILD_TESTS="$tests" -DBRINDLE_INSTALL_FOR_USER=OFF
targets=(Brindle_VST3 Brindle_Standalone brindle-render)
[ "$tests" = OFF ] || targets+=(EngineTests DataTests ProcessorTests)
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

artefacts="$build/Brindle_artefacts/Release"
echo "Built: $artefacts/VST3/Brindle.vst3, $artefacts/Standalone/Brindle.exe, $artefacts/brindle-render.exe"

#!/usr/bin/env bash
# Builds the Debian package brindle_<version>-<revision>_<arch>.deb from a Release tree: the VST3
# and LV2 bundles in /usr/lib, the standalone app (brindle) and brindle-render in /usr/bin, the
# menu entry and its icon, manual pages, the examples, copyright and changelog. The version is
# the project's (CMakeLists.txt); the dependencies are read from the binaries.
#   scripts/package-deb.sh [--build-dir DIR] [--revision N] [--out DIR] [--no-lintian]
# The build tree defaults to build/ (the one scripts/test.sh tests); the package is written into
# it unless --out says otherwise. Then lintian checks it: an error, or a warning not listed in
# packaging/lintian-accepted.txt, fails the script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
revision=1
out=""
lint=true

while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) build="$(realpath -m "$2")"; shift 2 ;;
        --revision) revision="$2"; shift 2 ;;
        --out) out="$(realpath -m "$2")"; shift 2 ;;
        --no-lintian) lint=false; shift ;;
        *) echo "usage: $0 [--build-dir DIR] [--revision N] [--out DIR] [--no-lintian]" >&2; exit 2 ;;
    esac
done
[ -n "$out" ] || out="$build"
if ! [[ "$revision" =~ ^[0-9][0-9A-Za-z.+~]*$ ]]; then
    echo "error: --revision $revision is not a Debian revision (digits first, then letters, digits, . + ~)" >&2
    exit 2
fi

"$root/scripts/install-deps.sh"
for tool in dpkg-deb dpkg-shlibdeps dpkg-gencontrol help2man strip; do
    command -v "$tool" >/dev/null || { echo "error: $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

version="$(sed -n 's/^project(Brindle VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "error: no project version in CMakeLists.txt" >&2; exit 1; }
arch="$(dpkg --print-architecture)"
package="brindle"
deb="$out/${package}_${version}-${revision}_${arch}.deb"
maintainer="Tallowick Development <support@example.com>"

# Timestamps (changelog, file times) from the last commit, so that one commit gives one package.
if SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null)"; then
    commit="$(git -C "$root" log -1 --format=%h)"
else
    SOURCE_DATE_EPOCH="$(date +%s)"
    commit=""
fi
export SOURCE_DATE_EPOCH

#------------------------------------------------------------------------------ Release build
export CCACHE_BASEDIR="$root"
if [ -f "$build/CMakeCache.txt" ] && grep -q '^BRINDLE_SANITIZERS:STRING=.' "$build/CMakeCache.txt"; then
    echo "error: $build is a sanitizer tree; package from a Release tree (--build-dir)" >&2
    exit 1
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRINDLE_BUILD_PLUGIN_FORMATS=ON -DBRINDLE_INSTALL_FOR_USER=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target Brindle_VST3 Brindle_LV2 Brindle_Standalone brindle-render

#------------------------------------------------------------------------------ the package's files
work="$build/deb"
rm -rf "$work"
stage="$work/debian/$package"
mkdir -p "$stage/DEBIAN" "$out"
DESTDIR="$stage" cmake --install "$build" --prefix /usr --config Release >/dev/null

doc="$stage/usr/share/doc/$package"
man="$stage/usr/share/man/man1"
cp "$root/packaging/copyright" "$doc/copyright"
gzip -9n < "$root/README.md" > "$doc/README.md.gz"
date_rfc2822="$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
{
    echo "$package ($version-$revision) unstable; urgency=medium"
    echo
    echo "  * Brindle $version${commit:+ (commit $commit)}."
    echo
    echo " -- $maintainer  $date_rfc2822"
} > "$work/debian/changelog"
gzip -9n < "$work/debian/changelog" > "$doc/changelog.Debian.gz"

# The renderer's manual page is its --help, with the sections help2man cannot know. help2man reads
# the text through a wrapper of the same name that evens out two layouts it would misread: a
# description one space after its option, and value lists wrapped onto deeply indented lines.
mkdir -p "$work/help"
cat > "$work/help/brindle-render" <<EOF
#!/bin/sh
"$stage/usr/bin/brindle-render" "\$@" | sed 's/^\(  --[a-z-]* [^ ]*\) \([a-z]\)/\1  \2/' |
    awk 'match(\$0, /^ +[^ ]/) && RLENGTH > 30 && NR > 1 { sub(/^ +/, ""); held = held " " \$0; next }
         NR > 1 { print held } { held = \$0 } END { print held }'
EOF
chmod +x "$work/help/brindle-render"
help2man --no-info --version-string="$version" --include="$root/packaging/brindle-render.h2m" \
    --output="$man/brindle-render.1" "$work/help/brindle-render"
gzip -9n "$man"/*.1

# Binaries stripped as debhelper strips them; plug-ins are loaded, not run.
mapfile -t elf_files < <(find "$stage" -type f -exec sh -c 'head -c 4 "$1" | grep -q "^.ELF"' _ {} \; -print | sort)
for file in "${elf_files[@]}"; do
    case "$file" in
        *.so) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file"; chmod 0644 "$file" ;;
        *) strip --remove-section=.comment --remove-section=.note "$file"; chmod 0755 "$file" ;;
    esac
done
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f ! -path "$stage/usr/bin/*" -exec chmod 0644 {} +

#------------------------------------------------------------------------------ dependencies
# Linked libraries: dpkg-shlibdeps. Libraries JUCE opens at run time (the X11 libraries for any
# window, JACK for the standalone's JACK output) are not linked: their sonames are read from the
# binaries' strings and mapped to the packages that own them. JACK is optional (ALSA is always
# there), so it is suggested; the rest are required.
cat > "$work/debian/control" <<EOF
Source: $package
Section: sound
Priority: optional
Maintainer: $maintainer
Homepage: https://www.example.com

Package: $package
Architecture: any
Depends: \${shlibs:Depends}, \${dlopen:Depends}
Suggests: \${dlopen:Suggests}
Provides: lv2-plugin, vst3-plugin
Description: chip-tune instrument plug-in (VST3, LV2 and standalone)
 Brindle plays one channel of a programmable sound generator: a square-wave
 tone, noise from a 17-bit shift register, a hardware volume envelope and the
 chip's 16 logarithmic output levels, shaped tracker-style by samples and
 ornaments on a 50 Hz tick. It is monophonic, with seventeen automatable
 parameters, a tracker-grid editor, eight factory banks and instrument files.
 .
 This package holds the VST3 plug-in (/usr/lib/vst3) and the LV2 plug-in
 (/usr/lib/lv2), which hosts find after a rescan; the standalone app (brindle,
 in the menu); and brindle-render, which renders MIDI files through the plug-in
 into WAV files without a host.
EOF
(cd "$work" && dpkg-shlibdeps -Tdebian/substvars "${elf_files[@]#$work/}")

needed="$(for file in "${elf_files[@]}"; do objdump -p "$file" | awk '/NEEDED/ { print $2 }'; done | sort -u)"
required=()
optional=()
while read -r soname; do
    [ -n "$soname" ] || continue
    grep -qx "$soname" <<<"$needed" && continue
    path="$(ldconfig -p | awk -v name="$soname" '$1 == name && /x86-64/ && !found { print $NF; found = 1 }')"
    if [ -z "$path" ]; then
        echo "error: the binaries open $soname, which is not installed here: its package is unknown" >&2
        exit 1
    fi
    owner="$(dpkg -S "$(realpath "$path")" | awk -F: 'NR == 1 { print $1 }')"
    case "$soname" in
        libjack.so.*) optional+=("$owner") ;;
        *) required+=("$owner") ;;
    esac
done < <(strings -a "${elf_files[@]}" | grep -xE 'lib[A-Za-z0-9_+-]+\.so\.[0-9]+' | sort -u)
{
    echo "dlopen:Depends=$(printf '%s\n' "${required[@]}" | sort -u | paste -sd, | sed 's/,/, /g')"
    echo "dlopen:Suggests=$(printf '%s\n' "${optional[@]}" | sort -u | paste -sd, | sed 's/,/, /g')"
} >> "$work/debian/substvars"

#------------------------------------------------------------------------------ control and archive
(
    cd "$work"
    dpkg-gencontrol -p"$package" -P"debian/$package" -Tdebian/substvars
)
(cd "$stage" && find usr -type f | LC_ALL=C sort | xargs -d '\n' md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -newermt "@$SOURCE_DATE_EPOCH" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
dpkg-deb --field "$deb" Version Installed-Size Depends Suggests Provides | sed 's/^/  /'

#------------------------------------------------------------------------------ lintian
if $lint; then
    if ! command -v lintian >/dev/null; then
        echo "error: lintian is missing: run scripts/install-deps.sh (or pass --no-lintian)" >&2
        exit 1
    fi
    report="$(lintian --no-cfg --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
    [ -z "$report" ] || echo "$report" | sed 's/^/  lintian: /'
    accepted="$(awk '!/^[[:space:]]*#/ && NF { print $1 }' "$root/packaging/lintian-accepted.txt")"
    unaccepted="$(echo "$report" | awk -F': ' '/^[EW]: / { split($3, tag, " "); print $1 " " tag[1] }' |
                  while read -r kind tag; do
                      if [ "$kind" = E ] || ! grep -qx "$tag" <<<"$accepted"; then echo "$kind $tag"; fi
                  done)"
    if [ -n "$unaccepted" ]; then
        echo "error: lintian reports what packaging/lintian-accepted.txt does not accept:" >&2
        echo "$unaccepted" | sort -u | sed 's/^/  /' >&2
        exit 1
    fi
fi

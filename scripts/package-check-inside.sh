#!/usr/bin/env bash
# The package check's steps inside the throw-away root (started by scripts/package-check.sh, which
# copies the two packages and the build tree's reference render into FOLDER).
#   package-check-inside.sh FOLDER
set -uo pipefail
here="$1"
export DEBIAN_FRONTEND=noninteractive HOME=/tmp/home XDG_CACHE_HOME=/tmp/home/.cache
mkdir -p "$HOME"
failures=0

pass() { echo "PASS ($SECONDS s): $*"; }
fail() { echo "FAIL ($SECONDS s): $*"; failures=$((failures + 1)); }
check() { # check "what" command...: PASS when the command succeeds
    local what="$1"; shift
    if "$@" >"$here/last.log" 2>&1; then pass "$what"; else fail "$what"; sed 's/^/    /' "$here/last.log" | tail -20; fi
}

older="$(ls "$here"/brindle_*-1_*.deb)"
newer="$(ls "$here"/brindle_*-2_*.deb)"
version() { dpkg-query -W -f='${Version}' brindle 2>/dev/null; }

# What a package may have left behind: every file and folder where packages install, without the
# package tools' own records and caches.
list_files() {
    find /usr /etc /opt /var /srv -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache \
        -o -path /var/log -o -path /var/tmp \) -prune -o -print | LC_ALL=C sort
}
list_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }

# Manual pages are indexed by a trigger after every install and removal: not needed here.
echo "man-db man-db/auto-update boolean false" | debconf-set-selections

if [ -n "$(version)" ]; then
    echo "note: this machine has brindle $(version) installed; it is purged inside the throw-away root only"
    apt-get purge -y -q brindle >/dev/null
fi
list_files > "$here/files-before"
list_packages > "$here/packages-before"

#------------------------------------------------------------------------------ install
install_package() {
    apt-get install -y -q --no-install-recommends "$1" >"$here/apt.log" 2>&1 && return 0
    # The archive's package lists may be missing or stale on this machine.
    apt-get update -q >>"$here/apt.log" 2>&1 && apt-get install -y -q --no-install-recommends "$1" >>"$here/apt.log" 2>&1
}
if install_package "$older"; then
    pass "apt-get installs $(basename "$older") (brindle $(version))"
else
    fail "apt-get installs $(basename "$older")"
    tail -20 "$here/apt.log" | sed 's/^/    /'
    echo "$failures check(s) failed"
    exit 1
fi
comm -13 "$here/packages-before" <(list_packages) | grep -vx brindle > "$here/dependencies-installed" || true
[ -s "$here/dependencies-installed" ] && echo "  dependencies installed with it: $(paste -sd' ' "$here/dependencies-installed")"

expected=(
    /usr/lib/vst3/Brindle.vst3/Contents/x86_64-linux/Brindle.so
    /usr/lib/lv2/Brindle.lv2/libBrindle.so /usr/lib/lv2/Brindle.lv2/manifest.ttl /usr/lib/lv2/Brindle.lv2/dsp.ttl
    /usr/bin/brindle /usr/bin/brindle-render
    /usr/share/applications/brindle.desktop /usr/share/icons/hicolor/scalable/apps/brindle.svg
    /usr/share/man/man1/brindle.1.gz /usr/share/man/man1/brindle-render.1.gz
    /usr/share/doc/brindle/examples/demo.mid /usr/share/doc/brindle/examples/demo.brall
    /usr/share/doc/brindle/copyright /usr/share/doc/brindle/changelog.Debian.gz
)
missing=()
for file in "${expected[@]}"; do [ -f "$file" ] || missing+=("$file"); done
if [ ${#missing[@]} -eq 0 ]; then pass "the package holds the bundles, programs, menu entry, manual pages and examples"
else fail "files missing from the package: ${missing[*]}"; fi

# Every ELF file of the package: the two programs and the two plug-ins.
binaries=()
unstripped=()
while read -r file; do
    [ -f "$file" ] && cmp -s -n 4 "$file" <(printf '\177ELF') || continue
    binaries+=("$file")
    sections="$(readelf -S "$file")" && ! grep -q '\.symtab' <<<"$sections" || unstripped+=("$file")
done < <(dpkg-query -L brindle)
if [ ${#binaries[@]} -eq 4 ] && [ ${#unstripped[@]} -eq 0 ]; then pass "the ${#binaries[@]} binaries are stripped"
else fail "binaries: ${binaries[*]}; not stripped: ${unstripped[*]}"; fi

check "desktop-file-validate accepts the menu entry" desktop-file-validate /usr/share/applications/brindle.desktop

# The menu entry's command, started on a virtual display, opens the standalone app's window.
starts_window() {
    local command pid
    command="$(sed -n 's/^Exec=//p' /usr/share/applications/brindle.desktop)"
    $command >"$here/standalone.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        if xwininfo -root -tree | grep -q '"Brindle": ("Brindle"'; then kill "$pid"; wait "$pid"; return 0; fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill "$pid" 2>/dev/null; wait "$pid"; cat "$here/standalone.log"; return 1
}
check "the menu entry starts the standalone app, which opens its window" \
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c "here=$here; $(declare -f starts_window); starts_window"

#------------------------------------------------------------------------------ what hosts and users see
render_demo() { # render_demo OUT: the installed renderer, no --plugin
    (cd /tmp && /usr/bin/brindle-render --midi /usr/share/doc/brindle/examples/demo.mid \
        --bank /usr/share/doc/brindle/examples/demo.brall --set sample=1 --set ornament=1 --out "$1")
}
check_render() { # check_render LABEL
    local out="$here/installed.wav" summary
    rm -f "$out"
    if ! summary="$(render_demo "$out" 2>&1)"; then
        fail "$1: /usr/bin/brindle-render renders the demo"; echo "$summary" | sed 's/^/    /'; return
    fi
    if grep -qxF "plug-in: /usr/lib/vst3/Brindle.vst3 (installed for all users)" <<<"$summary"; then
        pass "$1: /usr/bin/brindle-render loads /usr/lib/vst3/Brindle.vst3 by itself and says so"
    else
        fail "$1: the renderer's summary names the installed bundle"; echo "$summary" | sed 's/^/    /'
    fi
    if cmp -s "$out" "$here/reference.wav"; then
        pass "$1: the demo's samples equal the build tree's render ($(stat -c %s "$out") bytes)"
    else
        fail "$1: the installed renderer's demo differs from the build tree's"
    fi
}
check_render "installed"

lv2_uri="https://www.example.com/plugins/brindle"
lv2="$(env -u LV2_PATH lv2info "$lv2_uri" 2>&1)"
if grep -q "Bundle: *file:///usr/lib/lv2/Brindle.lv2/" <<<"$lv2" && grep -q "Name: *Brindle" <<<"$lv2"; then
    pass "lv2info finds $lv2_uri in /usr/lib/lv2"
else
    fail "lv2info finds the LV2 in /usr/lib/lv2"; echo "$lv2" | head -20 | sed 's/^/    /'
fi

scanner="$(ls /usr/lib/ardour*/ardour-vst3-scanner 2>/dev/null | tail -1)"
if [ -z "$scanner" ]; then
    fail "Ardour's VST3 scanner is installed (Debian's ardour package)"
else
    # As Ardour does: every bundle in the system's VST3 folder goes to the scanner.
    scan="$(LD_LIBRARY_PATH="$(dirname "$scanner")" "$scanner" -v -f /usr/lib/vst3/*.vst3 2>&1)"
    if grep -q "Found Plugin: Brindle" <<<"$scan" && grep -q '<VST3Info [^>]*name="Brindle"[^>]*vendor="Tallowick Development"' <<<"$scan" \
        && grep -q "/usr/lib/vst3/Brindle.vst3" <<<"$scan"; then
        pass "Ardour's VST3 scanner ($scanner) finds Brindle in /usr/lib/vst3"
    else
        fail "Ardour's VST3 scanner finds Brindle in /usr/lib/vst3"; echo "$scan" | tail -20 | sed 's/^/    /'
    fi
fi

#------------------------------------------------------------------------------ upgrade
dpkg-query -L brindle | LC_ALL=C sort > "$here/files-of-older"
if install_package "$newer" && [ "$(version)" = "$(dpkg-deb -f "$newer" Version)" ]; then
    pass "$(basename "$newer") installs over $(basename "$older") (brindle $(version))"
else
    fail "$(basename "$newer") installs over $(basename "$older")"; tail -20 "$here/apt.log" | sed 's/^/    /'
fi
dpkg-query -L brindle | LC_ALL=C sort > "$here/files-of-newer"
check "the upgrade keeps the same files" cmp "$here/files-of-older" "$here/files-of-newer"
check_render "upgraded"

#------------------------------------------------------------------------------ purge
if apt-get purge -y -q brindle >"$here/apt.log" 2>&1 && [ -z "$(version)" ]; then
    pass "apt-get purge removes brindle"
else
    fail "apt-get purge removes brindle"; tail -20 "$here/apt.log" | sed 's/^/    /'
fi
# Whatever is new since before the install and belongs to no dependency that came with it.
while read -r dependency; do dpkg-query -L "$dependency"; done < "$here/dependencies-installed" | sort -u > "$here/files-of-dependencies"
list_files > "$here/files-after"
comm -13 "$here/files-before" "$here/files-after" | comm -23 - "$here/files-of-dependencies" > "$here/left-behind"
still_there="$(while read -r path; do [ "$path" = / ] || [ -d "$path" ] || [ ! -e "$path" ] || echo "$path"; done < "$here/files-of-newer")"
if [ ! -s "$here/left-behind" ] && [ -z "$still_there" ]; then
    pass "nothing of the package is left behind ($(wc -l < "$here/files-of-newer") paths installed, file lists before and after equal)"
else
    fail "left behind after the purge:"; cat "$here/left-behind" <(echo "$still_there") | sed '/^$/d; s/^/    /' | head -40
fi

if [ "$failures" -eq 0 ]; then echo "All package checks passed."; else echo "$failures package check(s) failed."; fi
[ "$failures" -eq 0 ]

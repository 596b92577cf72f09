#!/usr/bin/env bash
# The test suite: installs what is needed, builds everything with tests and runs them through
# CTest (under a virtual X server, for the clipboard and the editor), the engine's own tests
# first. With --all (what CI runs) it then builds the Debian package and checks it installed
# (scripts/package-check.sh), builds and runs the sanitizer trees and the fuzzer, and last
# cross-builds the Windows release and checks it under Wine (scripts/windows-check.sh).
#   scripts/test.sh          the quick path, for a change of a line
#   scripts/test.sh --all    everything
set -euo pipefail

all=false
case "${1:-}" in
    "") ;;
    --all) all=true ;;
    *) echo "usage: $0 [--all]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
started=$SECONDS
# Paths relative to the checkout, so that another clone reuses the compiler cache.
export CCACHE_BASEDIR="$root"

section() { echo; echo "=== $* ($((SECONDS - started)) s)"; }

"$root/scripts/install-deps.sh"

# A private virtual display for everything below.
run_with_display() {
    if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
    fi
}

section "Release build with tests"
# The tree is shared with build-and-install.sh: never copy an untested build into the user's folders.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBRINDLE_BUILD_TESTS=ON -DBRINDLE_INSTALL_FOR_USER=OFF
cmake --build "$root/build" -j "$jobs"

section "Engine tests"
(cd "$root/build" && ctest --output-on-failure -j "$jobs" --timeout 900 -L engine)

section "Unit, host and end-to-end tests"
(cd "$root/build" && run_with_display ctest --output-on-failure -j "$jobs" --timeout 900 -LE engine)

if ! $all; then
    section "All tests passed (scripts/test.sh --all adds the Debian package, the sanitizer trees, the fuzzer and the Windows build)"
    exit 0
fi

section "Debian package: built from the Release tree, installed and checked in a throw-away root"
"$root/scripts/package-check.sh" --build-dir "$root/build"

section "Sanitizer trees (scripts/sanitizers.sh)"
"$root/scripts/sanitizers.sh"

section "Fuzzing the document readers and the state (in the asan tree)"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" BRINDLE_FUZZ_BUILD="$root/build-asan" bash "$root/scripts/fuzz.sh"

section "Windows: cross-built, checked under Wine against the Release tree"
"$root/scripts/windows-check.sh" --linux-build "$root/build"

section "All tests passed"

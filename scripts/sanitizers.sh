#!/usr/bin/env bash
# The sanitizer stages of the full test command, runnable alone: the unit tests built and run in
# a clang tree with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/, which also carries
# libFuzzer's hooks, so scripts/fuzz.sh reuses its framework build) and in a ThreadSanitizer tree
# (build-tsan/; the concurrency test edits the bank while another thread renders).
#   scripts/sanitizers.sh            both trees
#   scripts/sanitizers.sh asan|tsan  one of them
# Needs the packages of scripts/install-deps.sh and a display for the window tests (it starts a
# virtual one when there is none).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
export CCACHE_BASEDIR="$root"
# These trees carry debug information, for which ccache keys every object by the build folder as
# well, so a second clone would compile JUCE again under each sanitizer. The folder names in the
# debug information only point the sanitizers' reports at sources, which are the same in every clone.
export CCACHE_NOHASHDIR=1
which_trees="${1:-all}"
case "$which_trees" in
    all|asan|tsan) ;;
    *) echo "usage: $0 [asan|tsan]" >&2; exit 2 ;;
esac

run_with_display() {
    if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
    fi
}

run_tests_in() {
    local tree="$1"; shift
    for test in "$@"; do
        (cd "$tree" && run_with_display "./$test")
    done
}

started=$SECONDS
section() { echo; echo "=== $* ($((SECONDS - started)) s)"; }

if [ "$which_trees" != tsan ]; then
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
    asan_tests=(EngineTests ProcessorTests DataTests GridTests EditorTests)
    section "asan build (clang, AddressSanitizer + UndefinedBehaviorSanitizer; also the fuzz target)"
    cmake -C "$root/scripts/asan-tree.cmake" -S "$root" -B "$root/build-asan"
    cmake --build "$root/build-asan" -j "$jobs" --target "${asan_tests[@]}" BrindleFuzz
    section "asan tests"
    run_tests_in "$root/build-asan" "${asan_tests[@]}"
fi

if [ "$which_trees" != asan ]; then
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
    tsan_tests=(EngineTests ProcessorTests)
    section "tsan build (ThreadSanitizer)"
    cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBRINDLE_BUILD_PLUGIN_FORMATS=OFF -DBRINDLE_SANITIZERS=thread
    cmake --build "$root/build-tsan" -j "$jobs" --target "${tsan_tests[@]}"
    section "tsan tests"
    run_tests_in "$root/build-tsan" "${tsan_tests[@]}"
fi

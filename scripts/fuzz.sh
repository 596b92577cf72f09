#!/usr/bin/env bash
# Builds the fuzz target in the clang sanitizer tree (scripts/asan-tree.cmake: libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer; the tree test.sh --all also runs the unit tests in) and
# runs the document and state fuzzer for a bounded time. Exits non-zero on a crash, a
# sanitizer report, or a refused input that changed the bank.
#   scripts/fuzz.sh [seconds]        default 60; BRINDLE_FUZZ_BUILD overrides the tree,
#                                    BRINDLE_FUZZ_SEED the random seed (fixed, so a run can be replayed)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRINDLE_FUZZ_BUILD:-$root/build-asan}"
seconds="${1:-60}"

# libFuzzer's runtime lives in the resource folder of the clang the tree is built with.
if ! find "$(clang -print-resource-dir 2>/dev/null || echo /nonexistent)" -name 'libclang_rt.fuzzer-*.a' 2>/dev/null | grep -q .; then
    echo "error: clang's libFuzzer runtime is missing (Debian package libclang-rt-14-dev)" >&2
    exit 1
fi

cmake -C "$root/scripts/asan-tree.cmake" -S "$root" -B "$build" >/dev/null

cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target BrindleFuzz

# Work on a copy of the committed seeds: the run adds what it finds to its corpus.
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp "$root"/Tests/Fuzz/corpus/* "$corpus"/
mkdir -p "$build/fuzz-artifacts"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

"$build/BrindleFuzz" "$corpus" \
    -max_total_time="$seconds" \
    -seed="${BRINDLE_FUZZ_SEED:-20261212}" \
    -max_len=262144 \
    -timeout=10 \
    -rss_limit_mb=4096 \
    -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/"

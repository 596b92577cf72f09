#!/usr/bin/env bash
# How often Ardour's command-line export hangs, per instrument. Not part of ./scripts/test.sh.
#
#   scripts/host-check/export-hangs.sh [--tries N] [--limit SECONDS] [--cases "vst3 lv2 synth empty"]
#                                      [--vst3 BUNDLE] [--lv2 BUNDLE] [--dumps DIR] [--keep]
#
# For each case a session with one MIDI region on a MIDI track (the phrase of host-check.sh's
# check (h)) is made once and exported N times (default 12) by ardour7-export, 32-bit float:
#   vst3   the built Brindle VST3 on the track
#   lv2    the built Brindle LV2 on the track
#   synth  Ardour's own LV2 synth (ACE Reasonable Synth) on the track
#   empty  no instrument: the track plays its MIDI into nothing
# The tries go round the cases, so that every case meets the same load of the machine. A try
# that has not ended after --limit seconds (default 60) counts as hung, one that ends without
# its file (a crash) as failed. With --dumps DIR, gdb writes the stacks of all threads of a hung
# try (attached before it is killed) and of a crashed one (from its core, with its log) into
# DIR, and keeps there the first output of each kind (NAME-MD5.wav) for a closer look. Prints a
# line a try and one a case: "vst3: 1 hung, 0 failed of 12 (finished in 3-5 s, 1 distinct
# output(s))", the outputs told apart by the md5 of their samples.
# Exits 0 when every try ran (hangs are what it counts, not failures of its own), 2 when it
# cannot run.
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
vst3_bundle="$repo/build/Brindle_artefacts/Release/VST3/Brindle.vst3"
lv2_bundle="$repo/build/Brindle_artefacts/Release/LV2/Brindle.lv2"
tries=12
limit=60
cases=(vst3 lv2 synth empty)
dumps=""
keep=0
synth_uri="https://community.ardour.org/node/7596"

absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }

while [ $# -gt 0 ]; do
    case "$1" in
        --tries) tries="$2"; shift 2 ;;
        --limit) limit="$2"; shift 2 ;;
        --cases) read -r -a cases <<<"$2"; shift 2 ;;
        --vst3) vst3_bundle="$(absolute "$2")"; shift 2 ;;
        --lv2) lv2_bundle="$(absolute "$2")"; shift 2 ;;
        --dumps) dumps="$(absolute "$2")"; shift 2 ;;
        --keep) keep=1; shift ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed -n 's/^# \{0,1\}//p'; exit 0 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done

for case_name in "${cases[@]}"; do
    case "$case_name" in vst3|lv2|synth|empty) ;; *) echo "unknown case: $case_name" >&2; exit 2 ;; esac
done

work="$(mktemp -d "${TMPDIR:-/tmp}/brindle-export-hangs.XXXXXX")"
. "$repo/scripts/host-check/common.sh"
export_pid=""
cleanup() {
    if [ -n "$export_pid" ]; then kill -KILL -- "-$export_pid" 2>/dev/null || true; fi
    if [ "$keep" -eq 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

packages=(ardour lv2-dev python3)
[ -z "$dumps" ] || packages+=(gdb)
hc_install_packages "${packages[@]}"
[ -x /usr/bin/ardour7-export ] || { echo "error: no ardour7-export (Debian's ardour package)" >&2; exit 2; }
[ -d "$vst3_bundle" ] || [[ " ${cases[*]} " != *" vst3 "* ]] || { echo "error: no VST3 bundle at $vst3_bundle" >&2; exit 2; }
[ -d "$lv2_bundle" ] || [[ " ${cases[*]} " != *" lv2 "* ]] || { echo "error: no LV2 bundle at $lv2_bundle" >&2; exit 2; }
[ -z "$dumps" ] || mkdir -p "$dumps"

hc_private_home "$vst3_bundle" "$lv2_bundle"
python3 "$helpers/session_tool.py" write-midi "$work/phrase.mid"

# The sessions first; then the tries go round the cases, so that each case meets the same load
# of the machine (a race's odds move with it).
declare -A hung failed fastest slowest outputs
for case_name in "${cases[@]}"; do
    name="eh-$case_name"
    session_dir="$work/$name"
    if ! hc_new_session "$session_dir" "$name"; then
        cat "$work/$name-lua.log" >&2
        echo "error: no session for $case_name" >&2
        exit 2
    fi
    case "$case_name" in
        vst3|lv2) python3 "$helpers/session_tool.py" add-plugin "$session_dir/$name.ardour" "$case_name" "$(hc_plugin_uid "$case_name")" Brindle >/dev/null ;;
        synth) python3 "$helpers/session_tool.py" add-plugin "$session_dir/$name.ardour" lv2 "$synth_uri" "ACE Reasonable Synth" >/dev/null ;;
        empty) ;;
    esac
    python3 "$helpers/session_tool.py" add-midi "$session_dir/$name.ardour" "$work/phrase.mid" 7 >/dev/null
    hung[$case_name]=0 failed[$case_name]=0 fastest[$case_name]="" slowest[$case_name]="" outputs[$case_name]=""
done

for try in $(seq "$tries"); do
    for case_name in "${cases[@]}"; do
        name="eh-$case_name"
        session_dir="$work/$name"
        run="$work/$name-$try"   # the try's own folder: its log, its output, a core if it crashes
        mkdir -p "$run"
        started=$SECONDS
        # In a process group of its own, so that a hung try goes with everything it started.
        (
            cd "$run"
            [ -z "$dumps" ] || ulimit -c unlimited
            exec setsid ardour7-export -b float -s 48000 -o "$run/out.wav" "$session_dir" "$name" </dev/null >"$run/log" 2>&1
        ) &
        export_pid=$!
        while kill -0 "$export_pid" 2>/dev/null && [ $((SECONDS - started)) -lt "$limit" ]; do sleep 0.2; done
        if kill -0 "$export_pid" 2>/dev/null; then
            hung[$case_name]=$((hung[$case_name] + 1))
            outcome="hung (no end after $limit s; last line: $(tail -1 "$run/log" | tr -d '\r' | cut -c1-100))"
            if [ -n "$dumps" ]; then
                gdb -p "$export_pid" -batch -ex "thread apply all bt" >"$dumps/$name-$try-hung.txt" 2>&1 || true
                outcome+="; threads in $dumps/$name-$try-hung.txt"
            fi
            kill -KILL -- "-$export_pid" 2>/dev/null || true
            wait "$export_pid" 2>/dev/null || true
        else
            rc=0
            wait "$export_pid" || rc=$?
            took=$((SECONDS - started))
            if [ "$rc" -eq 0 ] && [ -s "$run/out.wav" ]; then
                outcome="finished in $took s"
                [ -n "${fastest[$case_name]}" ] && [ "${fastest[$case_name]}" -le "$took" ] || fastest[$case_name]=$took
                [ -n "${slowest[$case_name]}" ] && [ "${slowest[$case_name]}" -ge "$took" ] || slowest[$case_name]=$took
                md5="$(python3 "$helpers/compare_audio.py" "$run/out.wav" "$run/out.wav" | python3 -c 'import json,sys; print(json.load(sys.stdin)["md5"][0])')"
                outputs[$case_name]+=" $md5"
                outcome+=", sample md5 $md5"
                # The first output of each kind stays, for a look at how they differ.
                [ -z "$dumps" ] || [ -f "$dumps/$name-$md5.wav" ] || cp "$run/out.wav" "$dumps/$name-$md5.wav"
            else
                failed[$case_name]=$((failed[$case_name] + 1))
                outcome="failed (exit $rc after $took s; last line: $(tail -1 "$run/log" | tr -d '\r' | cut -c1-100))"
                core="$(ls "$run"/core* 2>/dev/null | head -1 || true)"
                [ -z "$dumps" ] || cp "$run/log" "$dumps/$name-$try-failed.log"
                if [ -n "$dumps" ] && [ -n "$core" ]; then
                    gdb -batch -ex "thread apply all bt" /usr/lib/ardour7/utils/ardour7-export "$core" >"$dumps/$name-$try-crash.txt" 2>&1 || true
                    outcome+="; threads of its core in $dumps/$name-$try-crash.txt"
                fi
            fi
        fi
        export_pid=""
        rm -rf "$run"
        echo "$case_name try $try: $outcome"
    done
done

echo
for case_name in "${cases[@]}"; do
    line="$case_name: ${hung[$case_name]} hung, ${failed[$case_name]} failed of $tries"
    if [ -n "${fastest[$case_name]}" ]; then
        distinct="$(tr ' ' '\n' <<<"${outputs[$case_name]}" | sed '/^$/d' | sort -u | wc -l)"
        line+=" (finished in ${fastest[$case_name]}-${slowest[$case_name]} s, $distinct distinct output(s))"
    fi
    echo "$line"
done

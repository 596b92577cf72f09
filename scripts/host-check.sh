#!/usr/bin/env bash
# Real-host check: Debian's Ardour 7 on a private virtual display, the built VST3 and LV2 in a
# session, the plug-in's own window driven with xdotool. Not part of ./scripts/test.sh.
#
#   scripts/host-check.sh [--vst3 BUNDLE] [--lv2 BUNDLE] [--only vst3|lv2] [--shots DIR] [--keep]
#                         [--repeat N] [--render PROGRAM] [--export-only]
#
# For each format:
#   (a) a volume-bar drag in the grid must mark the session modified (Ardour's title gets a
#       leading '*') and, saved, reach the plug-in state in the session;
#   (b) a click on the sample name, typed letters and Return must, saved, give the sample that
#       name and leave Engine emulation (perfectTune) as it was;
#   (c) after the plug-in window is activated by a click on its title bar, a click in the grid
#       gives it the keys (where the X focus went after the title click is printed);
#   (d) after the grid's right-click menu closes, by its "Undo" item, by Escape or by a click
#       elsewhere in the window, Ctrl+Z reaches the grid's history: the plug-in undoes, and a
#       marker added in Ardour (its own undoable edit) stays;
#   (e) a knob dragged in the plug-in's window marks the session modified and is saved; for the
#       LV2, Ardour's own control for it (the control port's value in the saved session) moved
#       with it;
#   (f) Load All opened and cancelled: the dialog goes away and Ardour lives on (no X error);
#   (g) LV2 only: a session of the earlier, framework-exported LV2 build (the state of
#       Tests/Data/Fixtures/format-1/lv2-state, no parameter ports) reopens with its instrument,
#       parameters and bank, and Ardour's controls show the instrument's values when its window
#       has opened (the port values saved next are the instrument's).
#   (h) headless export: a session with a short MIDI phrase on the instrument's track, exported
#       by ardour7-export (32-bit float, no normalising), holds sample for sample what
#       brindle-render makes of the same MIDI file at the same rate; the LV2's export is the
#       VST3's. Silence fails.
#   (i) the grid's right-click menu closed by going to Ardour (a click on its editor canvas, its
#       main window activated), then one Ctrl+S: the session must be saved (the file changes
#       and the title loses its '*'), the key reaching Ardour and not the plug-in's window;
#   (j) LV2 only: Pitch Bend Range 12 and Velocity on set on the host's ports of a deactivated
#       plug-in (no block run), then its window opened: saved, the ports and the plug-in's state
#       hold 12 and On (the window must not undo the host's change).
# --repeat N runs (d) and (f) N times over in the same session (default 1). --export-only runs
# (h) alone, with no display (about a minute).
# Prints one PASS/FAIL line a check and a summary; exits 1 when a check fails, 2 when the check
# cannot run. Everything lives in a temporary folder with its own HOME: the user's plug-in and
# Ardour folders are not touched. Screenshots of failed steps go to --shots (default: a folder
# under build/ named in the output).
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
helpers="$repo/scripts/host-check"
vst3_bundle="$repo/build/Brindle_artefacts/Release/VST3/Brindle.vst3"
lv2_bundle="$repo/build/Brindle_artefacts/Release/LV2/Brindle.lv2"
render_program="$repo/build/Brindle_artefacts/Release/brindle-render"
formats=(vst3 lv2)
shots=""
keep=0
repeat=1
export_only=0

absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }

while [ $# -gt 0 ]; do
    case "$1" in
        --vst3) vst3_bundle="$(absolute "$2")"; shift 2 ;;
        --lv2) lv2_bundle="$(absolute "$2")"; shift 2 ;;
        --only) formats=("$2"); shift 2 ;;
        --shots) shots="$2"; shift 2 ;;
        --keep) keep=1; shift ;;
        --repeat) repeat="$2"; shift 2 ;;
        --render) render_program="$(absolute "$2")"; shift 2 ;;
        --export-only) export_only=1; shift ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed -n 's/^# \{0,1\}//p'; exit 0 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done

for format in "${formats[@]}"; do
    case "$format" in vst3|lv2) ;; *) echo "--only takes vst3 or lv2" >&2; exit 2 ;; esac
done

#------------------------------------------------------------------------------ packages
. "$helpers/common.sh"
hc_install_packages ardour lv2-dev xvfb openbox xdotool x11-utils imagemagick python3

ardour_binary="$(ls "$ardour_libs"/ardour-7* 2>/dev/null | head -1)"
[ -x "$ardour_binary" ] || { echo "error: no Ardour 7 binary in $ardour_libs" >&2; exit 2; }

[ -x /usr/bin/ardour7-export ] || { echo "error: no ardour7-export (Debian's ardour package)" >&2; exit 2; }
[ -x "$render_program" ] || { echo "error: no brindle-render at $render_program (build brindle-render first)" >&2; exit 2; }

for format in "${formats[@]}"; do
    bundle_var="${format}_bundle"
    [ -d "${!bundle_var}" ] || { echo "error: no $format bundle at ${!bundle_var} (build Brindle_VST3 and Brindle_LV2 first)" >&2; exit 2; }
done

#------------------------------------------------------------------------------ scratch, cleanup
work="$(mktemp -d "${TMPDIR:-/tmp}/brindle-host-check.XXXXXX")"
if [ -z "$shots" ]; then
    # The default folder holds the last run's pictures only.
    shots="$repo/build/host-check-shots"
    rm -f "$shots"/*.png
fi
mkdir -p "$shots"
shots="$(cd "$shots" && pwd)"

xvfb_pid=""
openbox_pid=""
ardour_pid=""

stop_ardour() {
    [ -n "$ardour_pid" ] || return 0
    # Ardour runs in a process group of its own (setsid): its scanners and helpers go with it.
    kill -TERM -- "-$ardour_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$ardour_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$ardour_pid" 2>/dev/null || true
    wait "$ardour_pid" 2>/dev/null || true
    ardour_pid=""
}

cleanup() {
    stop_ardour
    for pid in "$openbox_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    if [ "$keep" -eq 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

#------------------------------------------------------------------------------ private home
hc_private_home "$vst3_bundle" "$lv2_bundle"

#------------------------------------------------------------------------------ display
[ "$export_only" -eq 1 ] || hc_start_display

#------------------------------------------------------------------------------ helpers
passes=0
failures=0
results=()
started=$SECONDS

report() {   # report PASS|FAIL "check" "detail"
    local line
    line="$(printf '%-4s %s' "$1" "$2")"
    if [ -n "${3:-}" ]; then line+=" ($3)"; fi
    echo "$line"
    results+=("$line")
    if [ "$1" = PASS ]; then passes=$((passes + 1)); else failures=$((failures + 1)); fi
}

screenshot() {   # screenshot NAME: the whole screen, for a step that failed
    local file="$shots/$1.png"
    import -window root "$file" 2>/dev/null && echo "     screenshot: $file"
}

wait_for_window() {   # wait_for_window REGEX SECONDS -> window id
    local deadline=$((SECONDS + $2)) id
    while [ $SECONDS -lt $deadline ]; do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        [ -n "$ardour_pid" ] && ! kill -0 "$ardour_pid" 2>/dev/null && return 1
        sleep 0.5
    done
    return 1
}

title_of() { xdotool getwindowname "$1" 2>/dev/null || true; }

save_session() {   # save_session MAIN_WINDOW SESSION_FILE: Ctrl+S in the main window, wait for the file
    local before after deadline=$((SECONDS + 20))
    before="$(stat -c %Y.%s "$2")"
    sleep 1   # a save in the same second would keep the file's time
    timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers ctrl+s
    while [ $SECONDS -lt $deadline ]; do
        after="$(stat -c %Y.%s "$2")"
        if [ "$after" != "$before" ]; then sleep 1; return 0; fi
        sleep 0.3
    done
    return 1
}

state_json() { python3 "$helpers/session_tool.py" state "$1"; }
json_get() { python3 -c 'import json,sys; d=json.loads(sys.argv[1]); print(eval(sys.argv[2], {}, {"d": d}))' "$1" "$2"; }

focus_place() {   # focus_place VIEW_WINDOW: where the X keyboard focus is
    local focus
    focus="$(xdotool getwindowfocus -f 2>/dev/null || true)"
    if [ -z "$focus" ]; then
        echo "nowhere"
    elif [ "$focus" = "$1" ] || xwininfo -tree -id "$1" 2>/dev/null | grep -qi "$(printf '0x%x ' "$focus")"; then
        echo "the plug-in's view"
    else
        # The focus window itself may have no name (a toolkit's focus proxy): name its client.
        local client
        client="$(xdotool getwindowfocus 2>/dev/null || true)"
        printf 'window 0x%x in "%s"\n' "$focus" "$(xdotool getwindowname "${client:-$focus}" 2>/dev/null || true)"
    fi
}

column_x() { python3 -c "print(92 + 60 + ($1 + 0.5) * 41.3)"; }   # column_x STEP -> design x

drag_bar() {   # drag_bar STEP: the volume bar of STEP on the first page, from near its bottom to near its top
    local x y_from y_to y
    read -r x y_from <<<"$(at "$(column_x "$1")" 142)"
    read -r _ y_to <<<"$(at "$(column_x "$1")" 72)"
    xdotool mousemove "$x" "$y_from" mousedown 1
    for y in $(seq "$y_from" -5 "$y_to") "$y_to"; do xdotool mousemove "$x" "$y"; sleep 0.03; done
    xdotool mouseup 1
    sleep 0.3
}

saved_state() {   # saved_state MAIN SESSION_FILE -> the plug-in's state as JSON, after a save
    save_session "$1" "$2" && state_json "$2"
}

#------------------------------------------------------------------------------ (c), (d)
check_menu_keys() {
    local format="$1" label="$2" main="$3" plugin="$4" view="$5" session_file="$6" markers_before="$7"
    local before state volume5 markers where

    if ! before="$(state_json "$session_file")"; then
        report FAIL "$label (d) menu checks" "the saved state cannot be read"
        return
    fi

    # (c) The window activated by a click on its title bar while Ardour's main window has the
    # keys, after a drag in the grid (step 9): where do the focus and a Ctrl+Z go?
    drag_bar 9
    local base9 after_drag9 title_state
    after_drag9="$(saved_state "$main" "$session_file" || echo "$before")"   # the save activates the main window
    base9="$(json_get "$after_drag9" 'd["envData"][0][9]')"
    local wx wy ww
    read -r wx wy ww <<<"$(xdotool getwindowgeometry --shell "$plugin" | awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"] }')"
    xdotool mousemove "$((wx + ww / 2))" "$((wy - 8))" click 1
    sleep 1
    where="$(focus_place "$view")"
    xdotool key --clearmodifiers ctrl+z
    sleep 0.6
    local went
    if title_state="$(saved_state "$main" "$session_file")"; then
        markers="$(python3 "$helpers/session_tool.py" markers "$session_file")"
        if [ "$(json_get "$title_state" 'd["envData"][0][9]')" != "$base9" ]; then
            went="the grid (it undid the drag)"
        elif [ "$markers" != "$markers_before" ]; then
            went="Ardour (its undo took the marker away)"
            markers_before="$markers"
        else
            went="nowhere"
        fi
        echo "     after a click on the plug-in window's title bar: X focus on $where; Ctrl+Z went to $went"
    fi
    before="$(state_json "$session_file" || echo "$before")"
    # Then a click in the grid (a drag) gives it the keys: (d) begins with one each time.

    # The menu's three ways to close. Each begins with a drag in the grid (the click that gives
    # the grid the keys), then the menu, then Ctrl+Z.
    local ways=() round
    for round in $(seq "$repeat"); do ways+=(item escape elsewhere); done
    local way mx my ex ey undone_expect
    for way in "${ways[@]}"; do
        before="$(state_json "$session_file" || echo "$before")"
        # The item undoes the drag of step 5; Ctrl+Z then the one before it, of step 7.
        [ "$way" = item ] && drag_bar 7
        drag_bar 5
        # In the grid's left half, so that the menu opens to the right of the pointer.
        read -r mx my <<<"$(at "$(column_x 2)" 100)"
        xdotool mousemove "$mx" "$my" click 3
        sleep 0.8
        local shot_menu="$work/$format-menu-$way.png"
        import -window root "$shot_menu" 2>/dev/null || true
        case "$way" in
            item)
                # The first item, "Undo volume drag", just below and right of the pointer.
                read -r ex ey <<<"$(python3 -c "print(round($mx + 30 * $scale), round($my + 10 * $scale))")"
                xdotool mousemove "$ex" "$ey" click 1 ;;
            escape)
                xdotool key Escape ;;
            elsewhere)
                read -r ex ey <<<"$(at 12 326)"
                xdotool mousemove "$ex" "$ey" click 1 ;;
        esac
        sleep 0.6
        where="$(focus_place "$view")"
        xdotool key --clearmodifiers ctrl+z
        sleep 0.6

        if ! state="$(saved_state "$main" "$session_file")"; then
            report FAIL "$label (d) menu closed by $way, then Ctrl+Z" "the session was not saved"
            continue
        fi
        volume5="$(json_get "$state" 'd["envData"][0][5]')"
        markers="$(python3 "$helpers/session_tool.py" markers "$session_file")"
        local volume7 before5 before7
        volume7="$(json_get "$state" 'd["envData"][0][7]')"
        before5="$(json_get "$before" 'd["envData"][0][5]')"
        before7="$(json_get "$before" 'd["envData"][0][7]')"
        if [ "$volume5" = "$before5" ] && [ "$volume7" = "$before7" ] && [ "$markers" = "$markers_before" ]; then
            report PASS "$label (d) menu closed by $way, then Ctrl+Z reaches the grid" "steps 5, 7: $volume5, $volume7; markers $markers; X focus on $where"
        else
            report FAIL "$label (d) menu closed by $way, then Ctrl+Z reaches the grid" "steps 5, 7: $volume5, $volume7, expected $before5, $before7; markers $markers_before -> $markers; X focus on $where"
            cp "$shot_menu" "$shots/$format-menu-$way.png" 2>/dev/null && echo "     screenshot: $shots/$format-menu-$way.png"
        fi
    done
}

#------------------------------------------------------------------------------ (i)
# The grid's menu closed by going to Ardour, then one Ctrl+S: the session must be saved (the key
# must reach Ardour, not the plug-in's window).
check_menu_to_host() {
    local format="$1" label="$2" main="$3" plugin="$4" view="$5" session_file="$6"
    local way mx my cx cy before after title where deadline shot
    local mwx mwy mww mwh pwx pwy pww pwh
    read -r mwx mwy mww mwh <<<"$(xdotool getwindowgeometry --shell "$main" | awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }')"
    read -r pwx pwy pww pwh <<<"$(xdotool getwindowgeometry --shell "$plugin" | awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }')"
    # Ardour's editor canvas: empty track area near the main window's lower right corner, where
    # a click selects nothing; below the plug-in's window if that reaches there.
    cx=$((mwx + mww - 150))
    cy=$((mwy + mwh - 150))
    if [ "$cx" -ge "$pwx" ] && [ "$cx" -lt $((pwx + pww)) ] && [ "$cy" -ge "$pwy" ] && [ "$cy" -lt $((pwy + pwh)) ]; then
        cy=$((pwy + pwh + 30))
    fi

    for way in canvas activation; do
        # A drag gives the grid the keys and marks the session modified (a step of its own each
        # time, so that it changes something); the menu opens over it.
        if [ "$way" = canvas ]; then drag_bar 11; else drag_bar 13; fi
        read -r mx my <<<"$(at "$(column_x 2)" 100)"
        xdotool mousemove "$mx" "$my" click 3
        sleep 0.8
        shot="$work/$format-i-$way.png"
        case "$way" in
            canvas) xdotool mousemove "$cx" "$cy" click 1 ;;
            activation) timeout 5 xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true ;;
        esac
        sleep 1
        where="$(focus_place "$view")"
        import -window root "$shot" 2>/dev/null || true
        before="$(stat -c %Y.%s "$session_file")"
        sleep 1   # a save in the same second would keep the file's time
        xdotool key --clearmodifiers ctrl+s
        deadline=$((SECONDS + 10))
        after="$before"
        while [ "$after" = "$before" ] && [ $SECONDS -lt $deadline ]; do
            sleep 0.3
            after="$(stat -c %Y.%s "$session_file")"
        done
        sleep 0.5
        title="$(title_of "$main")"
        local what="menu closed by a click on Ardour's canvas"
        [ "$way" = activation ] && what="menu closed by activating Ardour's window"
        if [ "$after" != "$before" ] && [[ "$title" != \** ]]; then
            report PASS "$label (i) $what, one Ctrl+S saves the session" "X focus on $where; title '$title'"
        else
            report FAIL "$label (i) $what, one Ctrl+S saves the session" "the session file $( [ "$after" != "$before" ] && echo changed || echo "did not change" ); title '$title'; X focus on $where"
            cp "$shot" "$shots/$format-i-$way.png" 2>/dev/null && echo "     screenshot: $shots/$format-i-$way.png"
            # Saved the usual way, so that the next check starts from a clean title.
            save_session "$main" "$session_file" || true
        fi
    done
}

#------------------------------------------------------------------------------ (e)
check_knob() {
    local format="$1" label="$2" main="$3" session_file="$4"
    local before after title noise_before noise_after
    before="$(state_json "$session_file" || echo '{"parameters": {"patternNoise": -1}}')"
    noise_before="$(json_get "$before" 'd["parameters"]["patternNoise"]')"
    title="$(title_of "$main")"
    [[ "$title" != \** ]] || echo "     note: the title is '$title' before the knob drag"

    # The noise knob, in the lower strip's fifth column (x 516, knob centre y 283 in the design).
    local kx ky y
    read -r kx ky <<<"$(at 516 283)"
    xdotool mousemove "$kx" "$ky" mousedown 1
    for y in $(seq "$ky" -4 "$((ky - 40))"); do xdotool mousemove "$kx" "$y"; sleep 0.03; done
    xdotool mouseup 1

    local deadline=$((SECONDS + 5))
    title="$(title_of "$main")"
    while [[ "$title" != \** ]] && [ $SECONDS -lt $deadline ]; do
        sleep 0.25
        title="$(title_of "$main")"
    done
    if [[ "$title" == \** ]]; then
        report PASS "$label (e) knob drag marks the session modified" "title '$title'"
    else
        report FAIL "$label (e) knob drag marks the session modified" "title '$title' has no leading '*'"
        screenshot "$format-e-title"
    fi
    if after="$(saved_state "$main" "$session_file")"; then
        noise_after="$(json_get "$after" 'd["parameters"]["patternNoise"]')"
        if [ "$noise_after" != "$noise_before" ]; then
            report PASS "$label (e) knob drag is in the saved state" "patternNoise $noise_before -> $noise_after"
        else
            report FAIL "$label (e) knob drag is in the saved state" "patternNoise stays $noise_after"
        fi
        if [ "$format" = lv2 ]; then
            local port
            port="$(json_get "$(python3 "$helpers/session_tool.py" port-values "$session_file")" 'd.get("patternNoise", "none")')"
            if [ "$port" = "$noise_after" ] && [ "$port" != "$noise_before" ]; then
                report PASS "$label (e) knob drag moved Ardour's control: the saved port value" "patternNoise port $port"
            else
                report FAIL "$label (e) knob drag moved Ardour's control: the saved port value" "patternNoise port $port, state $noise_after"
            fi
        fi
    else
        report FAIL "$label (e) knob drag is in the saved state" "the session was not saved"
    fi
}

#------------------------------------------------------------------------------ (f)
check_load_all_cancel() {
    local format="$1" label="$2" main="$3" name="$4"
    local tx ty lx ly dialog
    # The header's set toggle (right end), then Load All, the rightmost button of the file set.
    read -r tx ty <<<"$(at 832 14)"
    read -r lx ly <<<"$(at 790 14)"
    xdotool mousemove "$tx" "$ty" click 1
    sleep 0.5
    xdotool mousemove "$lx" "$ly" click 1
    if ! dialog="$(wait_for_window "^Load All$" 10)"; then
        report FAIL "$label (f) Load All opens its dialog"
        screenshot "$format-f-dialog"
        xdotool mousemove "$tx" "$ty" click 1
        return
    fi
    sleep 0.5
    timeout 5 xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
    xdotool key Escape
    local deadline=$((SECONDS + 5))
    while xdotool search --onlyvisible --name "^Load All$" >/dev/null 2>&1 && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    sleep 2   # the X error came half a second after the cancel
    if ! kill -0 "$ardour_pid" 2>/dev/null; then
        report FAIL "$label (f) Load All cancelled, Ardour lives on" "Ardour exited: $(grep -m1 -i 'X Window System error\|BadWindow' "$work/$name-ardour.log" || tail -1 "$work/$name-ardour.log")"
        return
    fi
    if xdotool search --onlyvisible --name "^Load All$" >/dev/null 2>&1; then
        report FAIL "$label (f) Load All cancelled, Ardour lives on" "the dialog is still open"
        screenshot "$format-f-cancel"
        return
    fi
    if grep -qi 'X Window System error\|BadWindow' "$work/$name-ardour.log"; then
        report FAIL "$label (f) Load All cancelled, Ardour lives on" "$(grep -m1 -i 'X Window System error\|BadWindow' "$work/$name-ardour.log")"
    else
        report PASS "$label (f) Load All cancelled, Ardour lives on" "no X error in its log"
    fi
    xdotool mousemove "$tx" "$ty" click 1   # back to the edit set
    sleep 0.3
}

#------------------------------------------------------------------------------ (g) and (j)
# A fresh session NAME in $work/NAME with Brindle's LV2 on its MIDI track.
new_lv2_session() {   # new_lv2_session NAME CHECK
    local name="$1" uid
    uid="$(python3 "$helpers/session_tool.py" lv2-uri "$home/.lv2/Brindle.lv2")"
    if ! hc_new_session "$work/$name" "$name"; then
        cat "$work/$name-lua.log" >&2
        report FAIL "LV2 ($2): headless session with a MIDI track"
        return 1
    fi
    python3 "$helpers/session_tool.py" add-plugin "$work/$name/$name.ardour" lv2 "$uid" Brindle >/dev/null
}

# Opens the session in Ardour and waits for its main window (id in $session_main) and the plug-in's
# window, then for the window's first idle calls.
open_lv2_session() {   # open_lv2_session NAME CHECK
    local name="$1"
    setsid env "${ardour_env[@]}" "$ardour_binary" --no-announcements --no-splash "$work/$name/$name.ardour" \
        >"$work/$name-ardour.log" 2>&1 &
    ardour_pid=$!
    if ! session_main="$(wait_for_window "^\*?$name - Ardour$" 90)" || ! wait_for_window "Brindle.*\[LV2\]" 60 >/dev/null; then
        screenshot "lv2-$2-startup"
        return 1
    fi
    sleep 3
}

#------------------------------------------------------------------------------ (g)
check_earlier_lv2_session() {
    local label="LV2" name="hc-lv2-earlier" session_file main expected saved ports
    local fixture="$repo/Tests/Data/Fixtures/format-1/lv2-state"
    session_file="$work/$name/$name.ardour"

    new_lv2_session "$name" g || return
    python3 "$helpers/session_tool.py" add-lv2-state "$session_file" "$fixture"
    if ! open_lv2_session "$name" g; then
        report FAIL "$label (g) a session of the earlier LV2 build opens with the plug-in's window"
        stop_ardour
        return
    fi
    main="$session_main"
    if ! save_session "$main" "$session_file" || ! saved="$(state_json "$session_file")"; then
        report FAIL "$label (g) a session of the earlier LV2 build reopens with its instrument" "the session was not saved"
        stop_ardour
        return
    fi
    expected="$(python3 "$helpers/session_tool.py" lv2-state-file "$fixture/state.ttl")"
    local differences
    differences="$(python3 -c 'import json,sys
expected, saved = (json.loads(a) for a in sys.argv[1:3])
# Parameters added since the fixture was saved start at their defaults: only those it holds count.
wrong = ["%s saved %s, fixture %g" % (k, saved["parameters"].get(k), v) for k, v in sorted(expected["parameters"].items()) if saved["parameters"].get(k) != v]
wrong += [k for k in ("sampleNames", "envData") if expected[k] != saved[k]]
print("; ".join(wrong))' "$expected" "$saved")"
    if [ -z "$differences" ]; then
        report PASS "$label (g) a session of the earlier LV2 build reopens with its instrument" "$(json_get "$saved" '", ".join("%s %g" % (k, v) for k, v in sorted(d["parameters"].items()) if k in ("sample", "envShape", "cmdSteps", "noteVol"))'); bank as saved"
    else
        report FAIL "$label (g) a session of the earlier LV2 build reopens with its instrument" "differs in: $differences"
    fi

    ports="$(python3 "$helpers/session_tool.py" port-values "$session_file")"
    differences="$(python3 -c 'import json,sys
ports, saved = json.loads(sys.argv[1]), json.loads(sys.argv[2])["parameters"]
print(", ".join("%s port %s, instrument %g" % (k, ports.get(k), v) for k, v in sorted(saved.items()) if ports.get(k) != v))' "$ports" "$saved")"
    if [ -z "$differences" ]; then
        report PASS "$label (g) Ardour's controls show the instrument's values" "every parameter's port value is the instrument's"
    else
        report FAIL "$label (g) Ardour's controls show the instrument's values" "$differences"
    fi
    stop_ardour
}

#------------------------------------------------------------------------------ (j)
# LV2 only: Pitch Bend Range 12 and Velocity on set on Ardour's controls (the ports' values in the
# session) while the plug-in is deactivated, so that it has run no block; then its window opens.
# The window must not undo the host's values: saved, the ports and the plug-in's state both hold
# 12 and On.
check_host_values_survive_the_window() {
    local label="LV2" name="hc-lv2-host-values" session_file main saved ports
    session_file="$work/$name/$name.ardour"

    new_lv2_session "$name" j || return
    python3 "$helpers/session_tool.py" set-parameters "$session_file" "$home/.lv2/Brindle.lv2" pitchBendRange=12 velocityOn=1
    python3 - "$session_file" <<'PY'
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
for processor in tree.getroot().iter("Processor"):
    if processor.get("name") == "Brindle":
        processor.set("active", "0")   # deactivated: no block runs before the window opens
tree.write(sys.argv[1], encoding="UTF-8", xml_declaration=True)
PY
    if ! open_lv2_session "$name" j; then
        report FAIL "$label (j) the host's values survive the window opening" "the session or the plug-in's window did not open"
        stop_ardour
        return
    fi
    main="$session_main"
    if ! save_session "$main" "$session_file" || ! saved="$(state_json "$session_file")"; then
        report FAIL "$label (j) the host's values survive the window opening" "the session was not saved"
        stop_ardour
        return
    fi
    ports="$(python3 "$helpers/session_tool.py" port-values "$session_file")"
    local differences
    differences="$(python3 -c 'import json,sys
ports, state = json.loads(sys.argv[1]), json.loads(sys.argv[2])["parameters"]
wanted = {"pitchBendRange": 12.0, "velocityOn": 1.0}
print(", ".join("%s: port %s, state %s, set %g" % (k, ports.get(k), state.get(k), v) for k, v in wanted.items() if ports.get(k) != v or state.get(k) != v))' "$ports" "$saved")"
    if [ -z "$differences" ]; then
        report PASS "$label (j) the host's values survive the window opening" "pitchBendRange 12 and velocityOn 1 on the ports and in the state"
    else
        screenshot "lv2-j-window"
        report FAIL "$label (j) the host's values survive the window opening" "$differences"
    fi
    stop_ardour
}

#------------------------------------------------------------------------------ (h)
export_seconds=7
export_rate=48000
declare -A vst3_export   # by case: the VST3's export, which the LV2's must equal

# The two MIDI files: the phrase (notes at the instrument's defaults) and the bends (one note held
# with the wheel at rest, full up, full down and moving, then soft notes; Pitch Bend Range 12 and
# Velocity on, given to the renderer with --set and to Ardour as the session's parameter values).
case_settings() {   # case_settings CASE -> the parameters as ID=VALUE words
    [ "$1" = bends ] && echo "pitchBendRange=12 velocityOn=1"
    return 0
}

render_reference() {   # render_reference CASE: the renderer's take, once: $work/CASE-render.wav
    local case="$1" sets=() setting
    [ -f "$work/$case-render.wav" ] && return 0
    if [ "$case" = bends ]; then
        python3 "$helpers/session_tool.py" write-bend-midi "$work/$case.mid"
    else
        python3 "$helpers/session_tool.py" write-midi "$work/$case.mid"
    fi
    for setting in $(case_settings "$case"); do sets+=(--set "$setting"); done
    timeout 120 "$render_program" --plugin "$home/.vst3/Brindle.vst3" --midi "$work/$case.mid" \
        --out "$work/$case-render.wav" --seconds "$export_seconds" --rate "$export_rate" --bits 32 \
        "${sets[@]}" >"$work/render-$case.log" 2>&1
}

check_export() {   # check_export FORMAT CASE
    local format="$1" case="$2" label uid name session_dir session_file wav tries took result what
    label="$(echo "$format" | tr a-z A-Z)"
    if [ "$case" = bends ]; then
        name="hb-$format"
        what="(h) bends and soft notes (range 12, velocity on): headless export"
    else
        name="hx-$format"
        what="(h) headless export"
    fi
    session_dir="$work/$name"
    session_file="$session_dir/$name.ardour"
    wav="$work/$name.wav"

    if ! render_reference "$case"; then
        cat "$work/render-$case.log" >&2
        report FAIL "$label $what: brindle-render renders the $case"
        return
    fi
    uid="$(hc_plugin_uid "$format")"
    if [ -z "$uid" ]; then
        report FAIL "$label $what: Ardour's scanner finds the plug-in"
        return
    fi
    if ! hc_new_session "$session_dir" "$name"; then
        cat "$work/$name-lua.log" >&2
        report FAIL "$label $what: headless session with a MIDI track"
        return
    fi
    python3 "$helpers/session_tool.py" add-plugin "$session_file" "$format" "$uid" Brindle >/dev/null
    # shellcheck disable=SC2046   # the settings are words on purpose
    [ -z "$(case_settings "$case")" ] || \
        python3 "$helpers/session_tool.py" set-parameters "$session_file" "$home/.lv2/Brindle.lv2" $(case_settings "$case")
    python3 "$helpers/session_tool.py" add-midi "$session_file" "$work/$case.mid" "$export_seconds" >/dev/null

    # Float samples: no dither or rounding; no -n: no normalising. The tool reads its standard
    # input, and now and then hangs after printing "Writing" (scripts/host-check/export-hangs.sh
    # counts how often): it gets /dev/null, a time limit and a second try.
    for tries in 1 2; do
        rm -f "$wav"
        took=$SECONDS
        if timeout 90 ardour7-export -b float -s "$export_rate" -o "$wav" "$session_dir" "$name" \
                </dev/null >"$work/$name-export-$tries.log" 2>&1 && [ -s "$wav" ]; then
            break
        fi
        echo "     $label export try $tries did not finish (exit or time limit): $(tail -1 "$work/$name-export-$tries.log")"
        rm -f "$wav"
    done
    took=$((SECONDS - took))
    if [ ! -s "$wav" ]; then
        report FAIL "$label $what is the renderer's, sample for sample" "ardour7-export wrote nothing"
        return
    fi

    result="$(python3 "$helpers/compare_audio.py" "$work/$case-render.wav" "$wav")"
    if [ "$(json_get "$result" 'd["identical"] and d["peak"][0] > 0')" = True ]; then
        report PASS "$label $what is the renderer's, sample for sample" "$(json_get "$result" '"%d frames x %d at %d Hz, sample md5 %s, first sound at frame %d, peak %.3f" % (d["frames"][1], d["channels"][1], d["rates"][1], d["md5"][1], d["firstSound"][1], d["peak"][1])'); export $took s"
    else
        report FAIL "$label $what is the renderer's, sample for sample" "$(json_get "$result" '"frames %s, channels %s, rates %s, sample md5 %s, first sound %s, lag %d, %d of %d frames differ by up to %g, peaks %s" % (d["frames"], d["channels"], d["rates"], d["md5"], d["firstSound"], d["lag"], d["differingFrames"], d["compared"], d["largestDifference"], d["peak"])')"
    fi

    if [ "$format" = vst3 ]; then
        vst3_export[$case]="$wav"
    elif [ -n "${vst3_export[$case]:-}" ]; then
        result="$(python3 "$helpers/compare_audio.py" "${vst3_export[$case]}" "$wav")"
        if [ "$(json_get "$result" 'd["identical"] and d["peak"][0] > 0')" = True ]; then
            report PASS "$label $what is the VST3's, sample for sample" "$(json_get "$result" '"%d frames, sample md5 %s" % (d["frames"][1], d["md5"][1])')"
        else
            report FAIL "$label $what is the VST3's, sample for sample" "$(json_get "$result" '"frames %s, sample md5 %s, lag %d, %d of %d frames differ by up to %g, peaks %s" % (d["frames"], d["md5"], d["lag"], d["differingFrames"], d["compared"], d["largestDifference"], d["peak"])')"
        fi
    fi

    [ "$case" = bends ] && check_bend_pitch "$label" "$wav"
    return 0
}

# The wheel's full travel heard in the export: with a range of 12 semitones, full up doubles the
# held note's frequency and full down halves it (within 0.5 %, the chip's whole periods and the
# measurement together); and the softest note is quieter than the loudest.
check_bend_pitch() {   # check_bend_pitch LABEL WAV
    local label="$1" wav="$2" segments measured verdict
    segments="$(python3 -c 'import json,sys; print(json.dumps([[a, b, {8192: "rest", 16383: "up", 0: "down"}[w]] for a, b, w in json.loads(sys.argv[1])]))' \
        "$(python3 "$helpers/session_tool.py" bend-segments)")"
    measured="$(python3 "$helpers/pitch.py" "$wav" "$segments")"
    verdict="$(python3 -c 'import json,sys
hz = {d["label"]: d["hz"] for d in json.loads(sys.argv[1])}
up, down = hz["up"] / hz["rest"], hz["down"] / hz["rest"]
good = abs(up / 2 - 1) <= 0.005 and abs(down * 2 - 1) <= 0.005
print("PASS" if good else "FAIL", "rest %.3f Hz, full up %.3f Hz (x%.5f), full down %.3f Hz (x%.5f)" % (hz["rest"], hz["up"], up, hz["down"], down))' "$measured")"
    report "${verdict%% *}" "$label (h) full bend with range 12 is an octave either way, measured in the export" "${verdict#* }"

    verdict="$(HELPERS="$helpers" python3 - "$wav" "$(python3 "$helpers/session_tool.py" soft-notes)" <<'PYTHON'
import json, os, sys
sys.path.insert(0, os.environ["HELPERS"])
from compare_audio import read_wav
_, rate, frames, _ = read_wav(sys.argv[1])
peaks = {}
for start, length, velocity in json.loads(sys.argv[2]):
    stretch = frames[round(start * rate):round((start + length) * rate)]
    peaks[velocity] = max((abs(v) for frame in stretch for v in frame), default=0.0)
order = sorted(peaks)
# Never louder for a softer note; the loudest above the lowest that sounds (velocity 9).
rising = all(peaks[a] <= peaks[b] for a, b in zip(order, order[1:])) and peaks[order[-1]] > peaks[9] > 0
print("PASS" if rising else "FAIL", ", ".join("velocity %d peak %.4f" % (v, peaks[v]) for v in order))
PYTHON
)"
    report "${verdict%% *}" "$label (h) softer notes are no louder, velocity 9 still sounds" "${verdict#* }"
}

#------------------------------------------------------------------------------ one format
check_format() {
    local format="$1" label uid name session_dir session_file main plugin area
    local ox oy scale
    label="$(echo "$format" | tr a-z A-Z)"
    name="hc-$format"
    session_dir="$work/$name"
    session_file="$session_dir/$name.ardour"
    local format_started=$SECONDS

    if [ "$format" = vst3 ]; then
        local scan
        scan="$(env "${ardour_env[@]}" "$ardour_libs/ardour-vst3-scanner" -v -f "$home/.vst3/Brindle.vst3" 2>&1 || true)"
        uid="$(sed -n 's/.*<VST3Info uid="\([0-9A-Fa-f]*\)".*/\1/p' <<<"$scan" | head -1)"
        if [ -z "$uid" ]; then
            echo "$scan" >&2
            report FAIL "$label: Ardour's scanner finds the plug-in"
            return
        fi
    else
        uid="$(python3 "$helpers/session_tool.py" lv2-uri "$home/.lv2/Brindle.lv2")"
    fi

    if ! hc_new_session "$session_dir" "$name"; then
        cat "$work/$name-lua.log" >&2
        report FAIL "$label: headless session with a MIDI track"
        return
    fi
    python3 "$helpers/session_tool.py" add-plugin "$session_file" "$format" "$uid" Brindle >/dev/null

    setsid env "${ardour_env[@]}" "$ardour_binary" --no-announcements --no-splash "$session_file" \
        >"$work/$name-ardour.log" 2>&1 &
    ardour_pid=$!

    if ! main="$(wait_for_window "^\*?$name - Ardour$" 90)"; then
        screenshot "$format-startup"
        tail -20 "$work/$name-ardour.log" >&2
        report FAIL "$label: Ardour opens the session"
        stop_ardour
        return
    fi
    if ! plugin="$(wait_for_window "Brindle.*\[$label\]" 60)"; then
        screenshot "$format-no-plugin-window"
        report FAIL "$label: Ardour opens the plug-in's own window"
        stop_ardour
        return
    fi
    sleep 2   # the editor's first paint and the engine's first cycles
    if ! area="$(xwininfo -tree -id "$plugin" | python3 "$helpers/session_tool.py" plugin-area "$plugin")"; then
        screenshot "$format-no-plugin-view"
        report FAIL "$label: the plug-in's own view is in its window"
        stop_ardour
        return
    fi
    local view
    read -r ox oy width _ view <<<"$area"
    scale="$(python3 -c "print($width / 850)")"
    at() {   # at X Y in design pixels -> screen pixels
        python3 -c "print(round($ox + $1 * $scale), round($oy + $2 * $scale))"
    }
    echo "---- $label: Ardour up in $((SECONDS - format_started)) s, plug-in view at $ox,$oy (${width} px wide)"

    # A clean start: saved once, so the title has no '*' and the state is the baseline.
    if ! save_session "$main" "$session_file"; then
        screenshot "$format-first-save"
        report FAIL "$label: Ctrl+S saves the session"
        stop_ardour
        return
    fi
    local baseline
    if ! baseline="$(state_json "$session_file")"; then
        report FAIL "$label: the plug-in state in the saved session can be read"
        stop_ardour
        return
    fi
    local tune_before env_before
    tune_before="$(json_get "$baseline" 'd["parameters"]["perfectTune"]')"
    env_before="$(json_get "$baseline" 'd["envData"][0][3]')"

    # The (a) title check needs a clean title to begin with.
    local title
    title="$(title_of "$main")"
    if [[ "$title" == \** ]]; then
        report FAIL "$label: the session is unmodified after a save, before the drag" "title '$title'"
        screenshot "$format-dirty-before-drag"
    fi

    # (a) Grid drag: the volume bar of step 3 on the first page, from near its bottom to near
    # its top. The grid sits at (92, 2) in the 850 x 334 design; its bars span y 65..146, and
    # step 3's column is x 60 + 3.5 * 41.3 from the grid's left.
    local x y_from y_to
    read -r x y_from <<<"$(at 297 142)"
    read -r _ y_to <<<"$(at 297 72)"
    xdotool mousemove "$x" "$y_from" mousedown 1
    for y in $(seq "$y_from" -5 "$y_to") "$y_to"; do xdotool mousemove "$x" "$y"; sleep 0.03; done
    xdotool mouseup 1
    local deadline=$((SECONDS + 5))
    title="$(title_of "$main")"
    while [[ "$title" != \** ]] && [ $SECONDS -lt $deadline ]; do
        sleep 0.25
        title="$(title_of "$main")"
    done
    if [[ "$title" == \** ]]; then
        report PASS "$label (a) grid drag marks the session modified" "title '$title'"
    else
        report FAIL "$label (a) grid drag marks the session modified" "title '$title' has no leading '*'"
        screenshot "$format-a-title"
    fi

    local after_drag="" env_after
    if save_session "$main" "$session_file" && after_drag="$(state_json "$session_file")"; then
        env_after="$(json_get "$after_drag" 'd["envData"][0][3]')"
        if [ "$env_after" != "$env_before" ] && [ "$env_after" -ge 12 ]; then
            report PASS "$label (a) grid drag is in the saved state" "step 3 volume $env_before -> $env_after"
        else
            report FAIL "$label (a) grid drag is in the saved state" "step 3 volume $env_before -> $env_after, expected 12..15"
            screenshot "$format-a-state"
        fi
    else
        report FAIL "$label (a) grid drag is in the saved state" "the session was not saved"
        screenshot "$format-a-save"
    fi

    # Ardour's own undoable edit: a marker at the playhead (Tab in its editor). A Ctrl+Z that
    # reached Ardour instead of the plug-in would take it away again.
    local markers_before
    timeout 5 xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers Tab
    sleep 0.5
    if save_session "$main" "$session_file"; then
        markers_before="$(python3 "$helpers/session_tool.py" markers "$session_file")"
    else
        markers_before=0
    fi
    [ "$markers_before" -ge 1 ] || echo "     note: no marker was added in Ardour ($markers_before); (d) cannot see a stray Ctrl+Z"

    check_menu_keys "$format" "$label" "$main" "$plugin" "$view" "$session_file" "$markers_before"
    check_menu_to_host "$format" "$label" "$main" "$plugin" "$view" "$session_file"
    check_knob "$format" "$label" "$main" "$session_file"
    local round
    for round in $(seq "$repeat"); do
        check_load_all_cancel "$format" "$label" "$main" "$name"
        kill -0 "$ardour_pid" 2>/dev/null || break
    done

    # (b) Typed name. The main window has the focus now (it took the Ctrl+S): one click on the
    # sample name in the header band makes the round trip of focus a user makes. The letters
    # have no Ardour shortcut of their own, so keys that go astray change nothing else.
    local typed="NoYo" nx ny
    read -r nx ny <<<"$(at $((92 + 190)) 14)"
    xdotool mousemove "$nx" "$ny" click 1
    sleep 0.8
    xdotool type --delay 80 "$typed"
    sleep 0.3
    xdotool key Return
    sleep 1
    local shot_b="$work/$format-b.png"
    import -window root "$shot_b" 2>/dev/null || true

    local after_name name_now tune_after
    if save_session "$main" "$session_file" && after_name="$(state_json "$session_file")"; then
        name_now="$(json_get "$after_name" 'd["sampleNames"][0]')"
        tune_after="$(json_get "$after_name" 'd["parameters"]["perfectTune"]')"
        if [ "$name_now" = "$typed" ]; then
            report PASS "$label (b) typed name is in the saved state" "sample 1 is '$name_now'"
        else
            report FAIL "$label (b) typed name is in the saved state" "sample 1 is '$name_now', typed '$typed'"
            cp "$shot_b" "$shots/$format-b-name.png" && echo "     screenshot: $shots/$format-b-name.png"
        fi
        local others
        others="$(python3 -c 'import json,sys
before, after = (json.loads(a)["parameters"] for a in sys.argv[1:3])
print(", ".join("%s %g -> %g" % (k, before[k], after.get(k, float("nan"))) for k in sorted(before) if before[k] != after.get(k)))' "${after_drag:-$baseline}" "$after_name" || true)"
        if [ "$tune_after" = "$tune_before" ]; then
            report PASS "$label (b) Engine emulation unchanged by the typing" "perfectTune $tune_after${others:+; changed: $others}"
        else
            report FAIL "$label (b) Engine emulation unchanged by the typing" "perfectTune $tune_before -> $tune_after${others:+; changed: $others}"
            cp "$shot_b" "$shots/$format-b-tune.png" && echo "     screenshot: $shots/$format-b-tune.png"
        fi
    else
        report FAIL "$label (b) typed name is in the saved state" "the session was not saved"
        report FAIL "$label (b) Engine emulation unchanged by the typing" "the session was not saved"
        screenshot "$format-b-save"
    fi

    stop_ardour
    echo "---- $label: $((SECONDS - format_started)) s"
}

for format in "${formats[@]}"; do
    [ "$export_only" -eq 1 ] || check_format "$format"
    check_export "$format" phrase
    check_export "$format" bends
    if [ "$format" = lv2 ] && [ "$export_only" -eq 0 ]; then
        check_earlier_lv2_session
        check_host_values_survive_the_window
    fi
done

echo
echo "host check: $passes passed, $failures failed in $((SECONDS - started)) s"
[ "$failures" -eq 0 ]

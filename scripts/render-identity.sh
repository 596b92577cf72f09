#!/usr/bin/env bash
# Renders the same set of songs with two renderers and compares the files byte for byte: for a
# change that must not change the sound (a refactoring of the engine, a compiler upgrade).
#
#   scripts/render-identity.sh BEFORE AFTER [--keep DIR]
#
# BEFORE and AFTER are brindle-direct-render (or brindle-render) binaries, say one built from the
# commit before the change and one from after it. The set: the demo song with each of its
# instruments; every sample of every factory bank, plain (with the ornament of the same number)
# and with the parameters varied (shape, pitch mode, ratio, command, start steps, global noise
# and volume); band-limited at 96 kHz in 24 bits; blocks of 333 samples; and a generated song of
# pitch bends, velocities, overlapping notes and notes below the tone period's range, at a bend
# range of 12 and 24 with velocity on; a song of chords, tempo changes and modulation-wheel
# moves; and a song of tempo changes inside held notes. Prints one line per difference and a
# summary; exits 1 when any pair differs or a render fails. About 600 renders per binary: a few minutes.
set -euo pipefail

usage() { echo "usage: $0 BEFORE AFTER [--keep DIR]" >&2; exit 2; }
[[ $# -ge 2 ]] || usage
before=$(realpath "$1")
after=$(realpath "$2")
shift 2
keep=""
if [[ $# -gt 0 ]]; then
    [[ $1 == --keep && $# -eq 2 ]] || usage
    keep=$2
fi
for renderer in "$before" "$after"; do
    [[ -x $renderer ]] || { echo "$renderer: not an executable" >&2; exit 2; }
done

root=$(cd "$(dirname "$0")/.." && pwd)
work=${keep:-$(mktemp -d)}
mkdir -p "$work/before" "$work/after"
[[ -n $keep ]] || trap 'rm -rf "$work"' EXIT

demo_midi="$root/examples/demo.mid"
demo_bank="$root/examples/demo.brall"
bends_midi="$work/bends.mid"

# The songs below are lists of (tick, order, bytes), sorted, written by one function: a one-track
# MIDI file at 480 ticks a beat, with an opening tempo when one is given.
cat > "$work/midi_song.py" <<'EOF'
import struct


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def write_song(path, events, tempo=None):
    track = bytearray() if tempo is None else bytearray(b"\x00\xFF\x51\x03" + tempo.to_bytes(3, "big"))
    last = 0
    for when, _, data in events:
        track += vlq(when - last) + data
        last = when
    track += b"\x00\xFF\x2F\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
EOF

# A song for the wheel and the velocity: notes from below the 12-bit tone range (note 30) to the
# top, velocities 1 to 127, the wheel moving inside notes, set between them, at both ends and at
# the centre, notes overlapping (pitch starts) and released in between (full starts).
python3 - "$bends_midi" "$work" <<'EOF'
import random, sys
sys.path.insert(0, sys.argv[2])
from midi_song import write_song

random.seed(33)
events = []   # (tick, order, bytes)
tick = 0
velocities = [1, 9, 27, 45, 64, 80, 100, 113, 127]
for i, note in enumerate(list(range(30, 100, 3)) + [104, 108, 116, 127, 32, 33, 45]):
    velocity = velocities[i % len(velocities)]
    length = 120 + 40 * (i % 5)
    events.append((tick, 1, bytes([0x90, note, velocity])))
    for t in range(0, length, 12 if i % 3 else 31):
        wheel = random.choice([0, 8191, 8192, 16383, random.randrange(16384)])
        events.append((tick + t + 1, 0, bytes([0xE0, wheel & 0x7F, wheel >> 7])))
    if i % 4 == 0:   # an overlapping note: a pitch start, then back to the held one
        events.append((tick + length // 3, 1, bytes([0x90, note + 7, 127 - velocity + 1])))
        events.append((tick + 2 * length // 3, 1, bytes([0x80, note + 7, 64])))
    events.append((tick + length, 1, bytes([0x80, note, 64])))
    if i % 6 == 4:   # the wheel set while nothing sounds
        events.append((tick + length + 15, 0, bytes([0xE0, 0, 0x20])))
    tick += length + (0 if i % 2 else 30)
events.sort(key=lambda e: (e[0], e[1]))

write_song(sys.argv[1], events, tempo=500000)
EOF

# A song for the keyboard's later parameters, played at their defaults: chords struck at once and
# broken, keys joining and leaving held chords (up to 16 held), the modulation wheel moving on
# several channels, and the tempo changing mid-song.
chords_midi="$work/chords.mid"
python3 - "$chords_midi" "$work" <<'EOF'
import random, sys
sys.path.insert(0, sys.argv[2])
from midi_song import write_song

random.seed(34)
events = []   # (tick, order, bytes)
tick = 0
for i in range(40):
    size = [2, 3, 4, 16][i % 4]
    root = 36 + (i * 5) % 36
    keys = [root + k * (2 if size == 16 else 4) for k in range(size)]
    length = 240 + 60 * (i % 3)
    for k, key in enumerate(keys):
        at = tick + (0 if i % 2 else 7 * k)   # struck together, or broken
        events.append((at, 1, bytes([0x90 | (k % 3), key, 20 + (k * 13 + i) % 108])))
        release = tick + length - (0 if k % 2 else length // 4 * (k % 3))
        events.append((release, 1, bytes([0x80 | (k % 3), key, 64])))
    if i % 5 == 2:   # a key joining the held chord and leaving it
        events.append((tick + length // 3, 1, bytes([0x90, root + 1, 90])))
        events.append((tick + 2 * length // 3, 1, bytes([0x80, root + 1, 0])))
    for t in range(0, length, 17):
        events.append((tick + t, 0, bytes([0xB0 | (t % 4), 1, random.randrange(128)])))
    if i % 7 == 3:   # a tempo change
        events.append((tick + length // 2, 0, b"\xFF\x51\x03" + random.choice([300000, 428571, 600000, 750000]).to_bytes(3, "big")))
    tick += length + (0 if i % 3 else 40)
events.sort(key=lambda e: (e[0], e[1]))

write_song(sys.argv[1], events, tempo=500000)
EOF

# A song whose tempo changes often, between and inside held notes: at the default Tick Rate the
# tempo must change nothing but where the notes fall.
tempo_midi="$work/tempo.mid"
python3 - "$tempo_midi" "$work" <<'EOF'
import sys
sys.path.insert(0, sys.argv[2])
from midi_song import write_song

events = []   # (tick, order, bytes)
tempos = [500000, 400000, 750000, 333333, 612345, 480000, 1000000, 250000]
for i in range(48):
    events.append((i * 240 + 77, 0, b"\xFF\x51\x03" + tempos[i % len(tempos)].to_bytes(3, "big")))
tick = 0
for i, note in enumerate([48, 55, 60, 64, 67, 72, 76, 79, 84, 36, 43, 91]):
    length = 300 + 170 * (i % 4)
    events.append((tick, 1, bytes([0x90, note, 100])))
    events.append((tick + length, 1, bytes([0x80, note, 64])))
    tick += length - (120 if i % 3 == 0 else -40)
events.sort(key=lambda e: (e[0], e[1]))

write_song(sys.argv[1], events)
EOF

total=0
differing=0
failed=0

# render NAME ARGS...: one case with both renderers, compared.
render() {
    local name=$1
    shift
    total=$((total + 1))
    local ok=1
    "$before" "$@" --out "$work/before/$name.wav" > /dev/null 2>&1 || ok=0
    "$after" "$@" --out "$work/after/$name.wav" > /dev/null 2>&1 || ok=0
    if [[ $ok -eq 0 ]]; then
        failed=$((failed + 1))
        echo "FAILED   $name: $*"
    elif ! cmp -s "$work/before/$name.wav" "$work/after/$name.wav"; then
        differing=$((differing + 1))
        echo "DIFFERS  $name: $*"
    fi
    [[ -n $keep ]] || rm -f "$work/before/$name.wav" "$work/after/$name.wav"
}

# The demo's instruments as examples/README.md renders them, then in other settings.
demo=(--midi "$demo_midi" --bank "$demo_bank")
render demo-arp "${demo[@]}" --set sample=1 --set ornament=1
render demo-drum "${demo[@]}" --set sample=2 --set ornament=4
render demo-bass "${demo[@]}" --set sample=3 --set envShape=0
render demo-glide "${demo[@]}" --set sample=4 --set cmdType=3 --set cmdSpeed=1 --set cmdSteps=24
for sample in 1 2 3 4; do
    render "demo-$sample-bandlimited" "${demo[@]}" --set sample=$sample --set ornament=$sample --set envShape=2 \
        --set bandLimited=1 --rate 96000 --bits 24
    render "demo-$sample-block333" "${demo[@]}" --set sample=$sample --set ornament=$sample --set envShape=1 \
        --block 333
done

# Every sample of every factory bank. The varied settings cycle through the shapes, ratios,
# pitch modes and commands so that each bank meets each of them.
banks=$("$before" --list-banks | grep -v '^ ' || true)
[[ -n $banks ]] || { echo "no factory banks listed by $before" >&2; exit 2; }
for bank in $banks; do
    for sample in $(seq 1 16); do
        base=(--midi "$demo_midi" --bank "factory:$bank" --set sample=$sample --set ornament=$sample)
        varied=(--set envShape=$((sample % 5)) --set perfectTune=$((sample % 2)) --set ratioIdx=$((sample % 8))
                --set cmdType=$((sample % 9)) --set cmdSpeed=$((sample % 4)) --set cmdSteps=$((sample * 7))
                --set gateOn=$((sample % 3 + 1)) --set gateOff=$((sample % 2 + 1))
                --set smpStartStep=$((sample % 4)) --set ornStartStep=$((sample % 5))
                --set patternNoise=$((sample % 7)) --set noteVol=$((15 - sample % 6))
                --set envMode=$((sample / 13)) --set manualEnvVal=$((sample * 37)))
        render "$bank-$sample" "${base[@]}"
        render "$bank-$sample-varied" "${base[@]}" "${varied[@]}" --rate 44100
        render "$bank-$sample-bandlimited" "${base[@]}" "${varied[@]}" --set bandLimited=1 --rate 96000 --bits 24
        render "$bank-$sample-block333" "${base[@]}" "${varied[@]}" --block 333
    done
done

# The wheel and the velocity.
for sample in 1 2 3 4; do
    for mode in 0 1; do
        bends=(--midi "$bends_midi" --bank "$demo_bank" --set sample=$sample --set ornament=$((sample % 4))
               --set pitchBendRange=12 --set velocityOn=1 --set perfectTune=$mode --set envShape=$((sample % 4)))
        render "bends-$sample-$mode" "${bends[@]}"
        render "bends-$sample-$mode-block333" "${bends[@]}" --block 333
        render "bends-$sample-$mode-bandlimited" "${bends[@]}" --set bandLimited=1 --rate 96000 --bits 24
    done
done
for bank in bass leads; do
    for sample in 2 7 13 16; do
        render "bends-$bank-$sample" --midi "$bends_midi" --bank "factory:$bank" --set sample=$sample \
            --set ornament=$sample --set pitchBendRange=24 --set velocityOn=1 --set envShape=0 --block 333
    done
done

# Chords, tempo changes and the modulation wheel, every new parameter at its default.
for sample in 1 2 3 4; do
    for mode in 0 1; do
        chords=(--midi "$chords_midi" --bank "$demo_bank" --set sample=$sample --set ornament=$sample
                --set perfectTune=$mode --set velocityOn=$mode --set pitchBendRange=$((mode * 7)) --set envShape=$((sample % 5)))
        render "chords-$sample-$mode" "${chords[@]}"
        render "chords-$sample-$mode-block333" "${chords[@]}" --block 333
        render "chords-$sample-$mode-bandlimited" "${chords[@]}" --set bandLimited=1 --rate 96000 --bits 24
    done
done
for bank in $banks; do
    render "chords-$bank" --midi "$chords_midi" --bank "factory:$bank" --set sample=5 --set ornament=5 --set cmdType=3 \
        --set cmdSpeed=1 --set cmdSteps=30
done

# Tempo changes at the default Tick Rate.
for sample in 1 2 3 4; do
    tempo=(--midi "$tempo_midi" --bank "$demo_bank" --set sample=$sample --set ornament=$sample)
    render "tempo-$sample" "${tempo[@]}"
    render "tempo-$sample-block333" "${tempo[@]}" --block 333 --set cmdType=6 --set gateOn=2 --set gateOff=1
    render "tempo-$sample-bandlimited" "${tempo[@]}" --set bandLimited=1 --rate 96000 --bits 24
done

echo "$total cases: $((total - differing - failed)) identical, $differing differing, $failed failed"
[[ $differing -eq 0 && $failed -eq 0 ]]

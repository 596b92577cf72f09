#!/usr/bin/env python3
"""Writes the demo song (demo.mid) and the demo bank (demo.brall) next to this script.

The song is one monophonic line, since the instrument plays one note at a time; the bank gives it
four characters to play it with (see README): arpeggios through ornaments, a noise drum, an
envelope bass and a gliding lead. Run it again after changing it; the output is deterministic.
"""
import json
import pathlib
import re
import struct

STEPS = 64
TICKS_PER_QUARTER = 480
HERE = pathlib.Path(__file__).resolve().parent


# ---------------------------------------------------------------- song

# (MIDI note, length in beats); None is a rest.
MELODY = [
    (72, 1), (76, 1), (79, 1), (76, 1),
    (77, 1.5), (76, 0.5), (74, 1), (72, 1),
    (69, 1), (72, 1), (77, 1), (81, 1),
    (79, 3), (None, 1),
    (76, 1), (79, 1), (84, 1), (83, 1),
    (81, 1.5), (79, 0.5), (77, 1), (74, 1),
    (76, 1), (74, 1), (71, 1), (67, 1),
    (72, 4),
]

# (beat, beats per minute): the last two bars slow down.
TEMPI = [(0, 140), (24, 120), (28, 100)]

ARTICULATION = 0.85  # fraction of each note's length that it is held


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def track_chunk(events):
    """events: (tick, bytes) in any order; stable-sorted by tick, then written as delta times."""
    data = bytearray()
    last = 0
    for tick, payload in sorted(events, key=lambda e: e[0]):
        data += variable_length(tick - last) + payload
        last = tick
    data += variable_length(0) + meta_event(0x2F, b"")
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def meta_event(kind, data):
    """A meta event; its length is counted from the data, never written by hand."""
    return b"\xff" + bytes([kind]) + variable_length(len(data)) + data


def make_song():
    tempo_events = [(0, meta_event(0x03, b"Brindle demo"))]
    for beat, bpm in TEMPI:
        micros = round(60_000_000 / bpm)
        tempo_events.append((beat * TICKS_PER_QUARTER, meta_event(0x51, micros.to_bytes(3, "big"))))
    tempo_events.append((0, meta_event(0x58, b"\x04\x02\x18\x08")))

    note_events = []
    beat = 0.0
    for note, beats in MELODY:
        start = round(beat * TICKS_PER_QUARTER)
        if note is not None:
            end = start + round(beats * ARTICULATION * TICKS_PER_QUARTER)
            note_events.append((start, bytes([0x90, note, 100])))
            note_events.append((end, bytes([0x80, note, 0])))
        beat += beats

    header = b"MThd" + struct.pack(">IHHH", 6, 1, 2, TICKS_PER_QUARTER)
    return header + track_chunk(tempo_events) + track_chunk(note_events)


# ---------------------------------------------------------------- bank

def pad(values, fill):
    values = list(values)
    return values + [values[-1] if fill is None else fill] * (STEPS - len(values))


def default_sample(slot):
    return {
        "name": f"Sample #{slot + 1}",
        "envData": [15] + [0] * (STEPS - 1),
        "noiseData": [0] * STEPS,
        "valData": [0] * STEPS,
        "maskTData": [1] * STEPS,
        "maskNData": [1] * STEPS,
        "maskEData": [1] * STEPS,
        "opsVolData": [0] * STEPS,
        "opsToneData": [0] * STEPS,
        "opsEnvData": [0] * STEPS,
        "loopStart": 0,
        "loopEnd": 0,
    }


def sample(slot, name, env, loop, tone=1, noise=0, envelope=0, noise_data=(0,), val=(0,)):
    s = default_sample(slot)
    s.update({
        "name": name,
        "envData": pad(env, None),
        "noiseData": pad(noise_data, None),
        "valData": pad(val, 0),
        "maskTData": pad(tone if isinstance(tone, list) else [tone], None),
        "maskNData": pad(noise if isinstance(noise, list) else [noise], None),
        "maskEData": pad(envelope if isinstance(envelope, list) else [envelope], None),
        "loopStart": loop[0],
        "loopEnd": loop[1],
    })
    return s


def ornament(name, offsets, loop):
    return {"name": name, "ornData": pad(offsets, 0), "loopStart": loop[0], "loopEnd": loop[1]}


def make_bank():
    samples = [default_sample(slot) for slot in range(16)]
    # 1: a plucked square lead that settles at a steady level: the voice for the arpeggio ornaments.
    samples[0] = sample(0, "Arp Lead", [15, 14, 13, 12, 12, 11, 11, 10], (7, 7))
    # 2: a click of tone, then falling noise whose period opens up: a snare-like hit on any note.
    samples[1] = sample(1, "Noise Drum", [15, 14, 12, 10, 8, 6, 4, 3, 2, 1, 0], (10, 10),
                        tone=[1, 1, 0], noise=1, noise_data=[1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21])
    # 3: tone buzzing through the hardware envelope (pick the shape with envShape, e.g. 0 = "8").
    samples[2] = sample(2, "Envelope Bass", [15], (0, 0), tone=1, envelope=1)
    # 4: a held tone with a slow vibrato from period offsets; play it with the portamento command.
    samples[3] = sample(3, "Glide Lead", [13], (4, 11), val=[0, 0, 0, 0, 1, 2, 1, 0, -1, -2, -1, 0])

    ornaments = [ornament(f"Ornament #{slot}", [0], (0, 0)) for slot in range(1, 17)]
    ornaments[0] = ornament("Major Arp", [0, 4, 7], (0, 2))
    ornaments[1] = ornament("Minor Arp", [0, 3, 7], (0, 2))
    ornaments[2] = ornament("Octave", [0, 12], (0, 1))
    ornaments[3] = ornament("Drum Drop", [12, 7, 3, 0], (3, 3))

    return {"type": "Brindle_All", "samples": samples, "ornaments": ornaments}


def main():
    (HERE / "demo.mid").write_bytes(make_song())
    text = json.dumps(make_bank(), indent=2)
    # One line per step table keeps the file readable.
    text = re.sub(r"\[\s*(-?\d+(?:,\s*-?\d+)*)\s*\]",
                  lambda m: "[" + ", ".join(re.split(r",\s*", m.group(1))) + "]", text)
    (HERE / "demo.brall").write_bytes(text.replace("\n", "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()

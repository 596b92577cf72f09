#!/usr/bin/env python3
"""Writes the factory banks, one bank document (.brall) each, into Resources/Factory/.

Every bank holds sixteen samples and sixteen ornaments for one job of a chip-tune track. The
sounds are written here as short step lists so that the design can be read and changed; run
the script again after a change (python3 scripts/factory-banks.py). The output is deterministic,
and a test (FactoryBanksMatchTheirScript) fails while the committed banks differ from it.

How a step sounds (one step per 50 Hz tick):
  vol    0..15 volume; vop 1 slides it down and 2 up by one per tick from that step on
  tone   tone-period offset: positive is higher. Alone it holds for the step (vibrato, scoops);
         with tacc=1 it accumulates every tick (slides, kick drops)
  noise  noise period 0..31 (0 brightest); with nacc=1 a signed delta (16..31 = -16..-1) that
         accumulates into the noise period, or into the envelope period when E is on
  T N E  tone, noise and hardware-envelope enables. E only matters with an envelope shape
         other than "F" selected, so only the samples named "Buzz" set it; with "F" they play
         their volume column as a plain tone.
A sample plays its steps once, then repeats loopStart..loopEnd (inclusive) while the note is
held. Tone offsets are periods, not semitones: drums and basses are tuned for notes 36..60,
leads, arpeggios and pads for 48..84.
"""
import json
import pathlib
import sys

STEPS = 64
NAME_LIMIT = 16
OUT = pathlib.Path(__file__).resolve().parent.parent / "Resources" / "Factory"


# ---------------------------------------------------------------- building blocks

def ramp(start, end, count):
    """`count` whole values from start to end, both included."""
    if count == 1:
        return [start]
    return [round(start + (end - start) * i / (count - 1)) for i in range(count)]


def column(value, length, fill):
    """A per-step column: one value for every step, or a list padded with `fill` (None: its last value)."""
    if not isinstance(value, list):
        return [value] * length
    if len(value) > length:
        raise ValueError("column longer than the volume column")
    pad = value[-1] if fill is None and value else (fill or 0)
    return value + [pad] * (length - len(value))


def sample(name, vol, tone=0, tacc=0, noise=0, nacc=0, T=1, N=0, E=0, vop=0, loop=None):
    """A sample from its used steps; `vol` sets how many. Steps past them are silent."""
    length = len(vol)
    if not 1 <= length <= STEPS:
        raise ValueError(name + ": 1..64 steps")
    columns = {
        "envData": column(vol, length, None),
        "noiseData": column(noise, length, None),
        "valData": column(tone, length, 0),
        "maskTData": column(T, length, None),
        "maskNData": column(N, length, None),
        "maskEData": column(E, length, None),
        "opsVolData": column(vop, length, 0),
        "opsToneData": column(tacc, length, 0),
        "opsEnvData": column(nacc, length, 0),
    }
    for key, values in columns.items():
        columns[key] = values + [0] * (STEPS - length)
    start, end = loop if loop is not None else (length - 1, length - 1)
    if not 0 <= start <= end < length:
        raise ValueError(name + ": loop outside the steps")
    return dict(name=name, **columns, loopStart=start, loopEnd=end)


def ornament(name, offsets, loop=None):
    """An ornament from its used steps; by default it loops over all of them (a repeating figure)."""
    length = len(offsets)
    start, end = loop if loop is not None else (0, length - 1)
    if not 0 <= start <= end < length:
        raise ValueError(name + ": loop outside the steps")
    return dict(name=name, ornData=offsets + [0] * (STEPS - length), loopStart=start, loopEnd=end)


def once(name, offsets):
    """A one-shot figure: played once, then it holds its last offset (it never restarts)."""
    return ornament(name, offsets, (len(offsets) - 1, len(offsets) - 1))


def held(name, offset):
    return ornament(name, [offset])


def arp(name, chord, ticks=1):
    """An arpeggio looping its chord, each note held for `ticks` ticks."""
    return ornament(name, [note for note in chord for _ in range(ticks)])


def decay(start, steps, floor=0):
    return ramp(start, floor, steps)


def vibrato(depth, period=8):
    """Tone offsets for one cycle of a triangle vibrato."""
    quarter = period // 4
    up = [round(depth * i / quarter) for i in range(quarter)]
    return up + [depth - v for v in up] + [-v for v in up] + [v - depth for v in up]


# ---------------------------------------------------------------- shared ornaments

CHORDS = {
    "Major": [0, 4, 7], "Minor": [0, 3, 7], "Major 7": [0, 4, 7, 11], "Minor 7": [0, 3, 7, 10],
    "Seventh": [0, 4, 7, 10], "Sus2": [0, 2, 7], "Sus4": [0, 5, 7], "Dim": [0, 3, 6], "Aug": [0, 4, 8],
    "Power": [0, 7, 12], "Octave": [0, 12], "Major 6": [0, 4, 7, 9], "Minor 6": [0, 3, 7, 9],
    "Add9": [0, 4, 7, 14],
}


def chord_arp(chord, suffix="Arp", ticks=1, shape=None):
    notes = CHORDS[chord]
    if shape == "down":
        notes = list(reversed(notes))
    elif shape == "updown":
        notes = notes + list(reversed(notes[1:-1]))
    elif shape == "high":
        notes = notes + [notes[0] + 12]
    return arp(chord + " " + suffix, notes, ticks)


# ---------------------------------------------------------------- banks

def drums():
    samples = [
        # Kicks: a tone falling by an accumulating offset, a bright noise click on top.
        sample("Kick Deep", [15, 15, 14, 13, 12, 10, 8, 6, 4, 2, 1, 0],
               tone=[0, -40, -60, -80, -100, -110, -120, -120, -120, -120], tacc=1,
               noise=[1, 3], N=[1, 1, 0]),
        sample("Kick Punch", [15, 15, 13, 10, 7, 4, 2, 0],
               tone=[0, -80, -120, -160, -160, -160], tacc=1, noise=[0, 2], N=[1, 0]),
        sample("Kick Boom", decay(15, 26),
               tone=[0, -30, -40, -50, -50, -40, -30, -20, -10, -10, -10, -5], tacc=1,
               noise=[2], N=[1, 0]),
        # Snares: a short body of tone, then noise.
        sample("Snare Tight", [15, 14, 12, 10, 8, 6, 4, 2, 1, 0],
               tone=[0, -100], tacc=1, noise=[4, 6, 7, 8], T=[1, 1, 0], N=1),
        sample("Snare Fat", [15, 15, 14, 13, 12, 11, 10, 8, 7, 6, 5, 4, 3, 2, 1, 0],
               tone=[0, -60, -60, -60], tacc=1, noise=[3, 5, 6, 7, 8, 9], T=[1, 1, 1, 0], N=1),
        sample("Clap", [14, 4, 15, 5, 15, 13, 11, 9, 7, 5, 4, 3, 2, 1, 0],
               noise=[5, 5, 6, 6, 7], T=0, N=1),
        # Hats and cymbals: the brightest noise, short or long.
        sample("Hat Closed", [12, 9, 6, 3, 1, 0], noise=[0, 0, 1], T=0, N=1),
        sample("Hat Open", decay(13, 16) + [0], noise=[0, 1, 1, 2], T=0, N=1),
        sample("Hat Pedal", [9, 6, 3, 0], noise=1, T=0, N=1),
        sample("Crash", [15, 14, 13] + decay(13, 44), noise=[0, 1, 2, 2, 3], T=0, N=1),
        # Toms: a tone that falls slowly, with a touch of noise on the hit.
        sample("Tom High", decay(15, 14),
               tone=[0, -20, -20, -25, -25, -30, -30, -30, -30, -30], tacc=1, noise=[6], N=[1, 0]),
        sample("Tom Low", decay(15, 18),
               tone=[0, -30, -30, -35, -40, -40, -40, -40, -40, -40], tacc=1, noise=[9], N=[1, 0]),
        sample("Rim Click", [15, 11, 6, 2, 0], tone=[300, 300, 200], noise=[2], N=[1, 1, 0]),
        sample("Shaker", [6, 10, 12, 9, 6, 4, 2, 0], noise=[2, 1, 1, 0, 0, 1], T=0, N=1),
        # Two pitches a fifth-ish apart alternating every tick make the metallic ring.
        sample("Cowbell", [15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 4, 2, 0],
               tone=[500, 0] * 6 + [0]),
        sample("Noise Snap", [15, 13, 9, 5, 2, 0], noise=[12, 8, 5, 3, 2, 1], T=0, N=1),
    ]
    ornaments = [
        once("Kick Drop", [0, -5, -10, -15, -19, -24]),
        once("Kick Drop Deep", [0, -7, -12, -17, -22, -26, -30, -33, -36]),
        once("Snare Drop", [5, 2, 0, -2, -4]),
        once("Tom Fall", [0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12]),
        once("Tom Fall Slow", [0, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7]),
        once("Tom Rise", [0, 1, 2, 3, 4, 5, 6, 7]),
        once("Zap Down", [24, 18, 12, 6, 0, -6, -12]),
        once("Zap Up", [-12, -6, 0, 6, 12, 18, 24]),
        once("Hit Octave", [12, 0]),
        once("Hit Fifth", [7, 0]),
        once("Flam Up", [0, 0, 12, 12, 0]),
        ornament("Flutter", [0, 1, 0, -1]),
        once("Drop Octave", [0, 0, -12]),
        once("Drop Two Oct", [0, -12, -24]),
        once("Bounce Down", [12, 0, 7, 0, 3, 0]),
        ornament("Octave Stutter", [0, 12]),
    ]
    return samples, ornaments


def bass():
    samples = [
        sample("Bass Plain", [15] * 2 + [14] * 2 + [13], loop=(4, 4)),
        sample("Bass Pluck", [15, 14, 13, 12, 11, 10, 10, 9], loop=(7, 7)),
        sample("Bass Soft", [10, 11, 12, 12, 11], loop=(4, 4)),
        sample("Bass Staccato", [15, 13, 10, 6, 2, 0]),
        # A slap: a noise click and a tone that starts high and snaps down.
        sample("Bass Slap", [15, 15, 14, 13, 12, 12, 11, 11, 10, 10, 9],
               tone=[400, 200, 80, 20], noise=[1], N=[1, 0], loop=(10, 10)),
        sample("Bass Slap Short", [15, 14, 12, 10, 8, 6, 4, 2, 0],
               tone=[300, 120, 30], noise=[0], N=[1, 0]),
        sample("Bass Wobble", [15, 14, 13, 11, 9, 8, 9, 11, 13, 14], loop=(2, 9)),
        sample("Bass Vibrato", [15, 14, 13] + [13] * 8, tone=[0, 0, 0] + vibrato(16), loop=(3, 10)),
        sample("Bass Drop", [15, 14, 13, 13, 13, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0],
               tone=[0] * 5 + [-20, -30, -40, -50, -60, -70], tacc=1),
        sample("Bass Grit", [15, 14, 13], noise=[31], N=1, loop=(2, 2)),
        # Two periods a few units apart, alternating every tick: the roughness of two detuned voices.
        sample("Bass Detune", [15, 14, 13, 13], tone=[0, 0, 4, -4], loop=(2, 3)),
        sample("Bass Slide Up", [15, 14, 13] + [13] * 10, tone=[0, 0, 0] + [20] * 10, tacc=1,
               loop=(12, 12)),
        # Envelope basses: with an envelope shape chosen ("8" or "A", ratio 1:1) the hardware
        # envelope makes the tone; with "F" they play as plain tone.
        sample("Buzz Bass", [15, 15, 14], E=1, loop=(2, 2)),
        sample("Buzz Bass Pluck", [15, 14, 13, 12, 11, 10, 9, 8, 7, 6], E=[1] * 6 + [0], loop=(9, 9)),
        # The envelope period creeps by one per tick and back: the buzz's timbre moves.
        sample("Buzz Bass Sweep", [15, 14, 13] + [13] * 16, noise=[0, 0, 0] + [1] * 8 + [31] * 8,
               nacc=[0, 0, 0] + [1] * 16, E=1, loop=(3, 18)),
        sample("Bass Sub", [13] * 3 + [12], loop=(3, 3)),
    ]
    ornaments = [
        ornament("Octave Jump", [0, 12]),
        ornament("Octave Down", [0, -12]),
        ornament("Octave Slow", [0, 0, 0, 12, 12, 12]),
        ornament("Fifth Bounce", [0, 7]),
        chord_arp("Power"),
        once("Octave Slap", [12, 0]),
        once("Fifth Slap", [7, 0]),
        once("Scoop Up", [-2, -1, 0]),
        once("Fall Off", [0, 0, 0, 0, 0, 0, -1, -2, -3, -5, -7, -9, -12]),
        ornament("Trill Whole", [0, 2]),
        chord_arp("Major"),
        chord_arp("Minor"),
        ornament("Root Oct Fifth", [0, 0, 12, 12, 7, 7]),
        held("Up Octave", 12),
        held("Down Octave", -12),
        ornament("Octave Pump", [0, 0, 12, -12]),
    ]
    return samples, ornaments


def leads():
    samples = [
        sample("Lead Square", [15, 14, 13, 13, 12], loop=(4, 4)),
        # Vibrato that waits a third of a second before it starts.
        sample("Lead Vibrato", [15, 14, 13] + [13] * 14, tone=[0] * 9 + vibrato(4), loop=(9, 16)),
        sample("Lead Fast Vib", [15, 14, 13, 13, 13, 13, 13], tone=[0, 0, 0, 3, 0, -3, 0], loop=(3, 6)),
        # Echo steps: the note, then two quieter repeats of its attack.
        sample("Lead Echo", [15, 14, 12, 10, 8, 0, 0, 10, 9, 7, 5, 0, 0, 6, 5, 4, 2, 0]),
        sample("Lead Echo Long", [14, 13, 12, 11, 10, 9, 0, 0, 0, 9, 8, 7, 6, 0, 0, 0, 6, 5, 4, 0, 0, 0, 4, 3, 2, 0]),
        # Scoop: the note is reached from just below.
        sample("Lead Scoop", [13, 14, 15, 14, 13, 13], tone=[-24, -12, -4, 0], loop=(5, 5)),
        sample("Lead Slide Up", [13, 14, 14] + [13] * 6, tone=[0] + [3] * 8, tacc=1, loop=(8, 8)),
        sample("Lead Fall", [15, 14, 13] + [13] * 20 + decay(12, 12),
               tone=[0] * 23 + [-3] * 12, tacc=1),
        sample("Lead Pluck", [15, 13, 12, 11, 10, 9, 8, 7, 7, 6], loop=(9, 9)),
        sample("Lead Soft", [8, 10, 11, 12, 12, 11], tone=[0] * 6, loop=(5, 5)),
        sample("Lead Tremolo", [15, 14, 13, 11, 13], loop=(2, 4)),
        # Volume-up steps leave their sum on every later step: the base volume stays where it began.
        sample("Lead Swell", [8] * 8, vop=[0, 0, 2, 2, 2, 2, 0, 0], loop=(7, 7)),
        sample("Lead Breath", [12, 14, 13, 13], noise=[10, 14], N=[1, 1, 0], loop=(3, 3)),
        sample("Lead Chirp", [15, 15, 14, 13, 13], tone=[60, 30, 10, 0], loop=(4, 4)),
        sample("Lead Detune", [15, 14, 13, 13], tone=[0, 0, 2, -2], loop=(2, 3)),
        sample("Buzz Lead", [15, 14, 13], E=1, tone=[0, 0, 0], loop=(2, 2)),
    ]
    ornaments = [
        ornament("Trill Half Up", [0, 0, 1, 1]),
        ornament("Trill Whole Up", [0, 0, 2, 2]),
        ornament("Trill Half Down", [0, 0, -1, -1]),
        once("Mordent", [0, 0, 2, 2, 0]),
        once("Grace Below", [-2, -2, 0]),
        once("Grace Above", [2, 2, 0]),
        ornament("Octave Echo", [0] * 4 + [12] * 4),
        ornament("Shake", [0, 1, 0, -1]),
        once("Slide In Fifth", [-7, -6, -5, -4, -3, -2, -1, 0]),
        once("Fall Octave", [0] * 12 + [-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12]),
        ornament("Fifth Harmony", [0, 7]),
        held("Octave Up", 12),
        held("Octave Down", -12),
        once("Blip Start", [12, 0]),
        once("Turn", [0, 2, 0, -1, 0]),
        once("Rise Octave", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]),
    ]
    return samples, ornaments


def arps():
    samples = [
        sample("Arp Pluck", [15, 14, 13, 12, 12, 11, 11, 10], loop=(7, 7)),
        sample("Arp Square", [14], loop=(0, 0)),
        sample("Arp Soft", [10, 11], loop=(1, 1)),
        sample("Arp Echo", [15, 14, 13, 12, 11, 10, 9, 8, 0, 0, 8, 7, 6, 5, 4, 0, 0, 4, 3, 2, 1, 0]),
        sample("Arp Staccato", [15, 12, 8, 4, 1, 0]),
        sample("Arp Swell", [6] * 8, vop=[0, 2, 2, 2, 2, 2, 2, 0], loop=(7, 7)),
        sample("Arp Tremolo", [15, 13, 11, 13], loop=(1, 3)),
        sample("Arp Vibrato", [14, 13] + [13] * 8, tone=[0, 0] + vibrato(2), loop=(2, 9)),
        sample("Arp Chime", [15, 12, 13, 11, 12, 10, 11, 9, 10, 8, 9, 7, 8, 6, 7, 5, 6, 4]),
        sample("Arp Bright", [15, 14, 13], noise=[0], N=[1, 0], loop=(2, 2)),
        sample("Arp Fade", decay(15, 40, 2)),
        sample("Arp Pulse", [15, 15, 6, 6], loop=(0, 3)),
        sample("Buzz Arp", [15, 14, 13], E=1, loop=(2, 2)),
        sample("Arp Detune", [14, 13, 13], tone=[0, 1, -1], loop=(1, 2)),
        sample("Arp Thin", [11, 10, 9], loop=(2, 2)),
        sample("Arp Gate", [15, 0, 14, 0, 13, 0, 12, 0], loop=(6, 7)),
    ]
    ornaments = [
        chord_arp("Major"), chord_arp("Minor"), chord_arp("Major 7"), chord_arp("Minor 7"),
        chord_arp("Seventh"), chord_arp("Sus2"), chord_arp("Sus4"), chord_arp("Octave"),
        chord_arp("Power"), chord_arp("Dim"), chord_arp("Aug"), chord_arp("Major 6"),
        chord_arp("Minor 6"), chord_arp("Add9"),
        chord_arp("Major", "Arp Down", shape="down"),
        chord_arp("Minor", "Arp Slow", ticks=2),
    ]
    return samples, ornaments


def pads():
    samples = [
        # Slow attacks by volume-up steps; their sum stays on every later step.
        sample("Pad Swell", [3] * 11, vop=[0] + [2] * 9 + [0], loop=(10, 10)),
        sample("Pad Slow Swell", [3] * 19, vop=[0] + [2, 0] * 9, loop=(18, 18)),
        sample("Pad Vibrato", [6, 8, 10, 11, 12] + [12] * 16, tone=[0] * 5 + vibrato(2, 16), loop=(5, 20)),
        sample("Pad Chorus", [7, 9, 11, 12, 12, 12], tone=[0, 0, 0, 0, 1, -1], loop=(4, 5)),
        sample("Pad Tremolo", [6, 8, 10, 12, 11, 10, 9, 10, 11], loop=(3, 8)),
        sample("Pad Soft", [4, 6, 8, 9, 10], loop=(4, 4)),
        sample("Pad Breathy", [5, 7, 9, 10, 11, 11], noise=[20], N=[1, 1, 1, 0], loop=(5, 5)),
        sample("Pad Fade In Out", [2, 4, 6, 8, 10, 11, 12, 12, 12, 12, 11, 10, 9, 8, 7, 6, 7, 8, 9, 10, 11, 12],
               loop=(6, 21)),
        sample("Pad Shimmer", [10, 11, 12, 11], tone=[0, 2, 0, -2], loop=(0, 3)),
        sample("Pad Organ", [12, 12, 11], loop=(2, 2)),
        sample("Pad Drift", [8, 10, 12] + [12] * 24, tone=[0, 0, 0] + [1] * 12 + [-1] * 12, tacc=[0, 0, 0] + [1] * 24,
               loop=(3, 26)),
        sample("Buzz Pad", [6, 8, 10, 12, 13], E=1, loop=(4, 4)),
        sample("Buzz Pad Sweep", [8, 10, 12] + [12] * 32, noise=[0, 0, 0] + [1] * 16 + [31] * 16,
               nacc=[0, 0, 0] + [1] * 32, E=1, loop=(3, 34)),
        sample("Pad Echo Swell", [4, 6, 8, 10, 12, 12, 10, 0, 0, 8, 10, 8, 0, 0, 6, 8, 6, 0]),
        sample("Pad Glass", [12, 10, 11, 9, 10, 9], tone=[1, 0, 1, 0, 1, 0], loop=(2, 5)),
        sample("Pad Long Fade", [10, 11, 12] + decay(12, 60, 3)),
    ]
    ornaments = [
        chord_arp("Major", "Arp Slow", ticks=3), chord_arp("Minor", "Arp Slow", ticks=3),
        chord_arp("Major 7", "Arp Slow", ticks=3), chord_arp("Minor 7", "Arp Slow", ticks=3),
        chord_arp("Sus2", "Arp Slow", ticks=3), chord_arp("Sus4", "Arp Slow", ticks=3),
        chord_arp("Major", "Arp Wide", ticks=2, shape="high"), chord_arp("Minor", "Arp Wide", ticks=2, shape="high"),
        chord_arp("Major", "Arp Wave", ticks=2, shape="updown"), chord_arp("Minor", "Arp Wave", ticks=2, shape="updown"),
        chord_arp("Add9", "Arp Slow", ticks=3), chord_arp("Octave", "Arp Slow", ticks=4),
        ornament("Fifth Drone", [0] * 4 + [7] * 4),
        ornament("Shimmer Oct", [0, 0, 0, 12]),
        chord_arp("Seventh", "Arp Slow", ticks=3),
        held("Fifth Up", 7),
    ]
    return samples, ornaments


def fx():
    samples = [
        # Laser: starts high and falls fast by an accumulating offset.
        sample("Laser Down", [15, 15, 14, 13, 12, 11, 10, 8, 6, 4, 2, 0],
               tone=[400, -30, -40, -50, -60, -70, -80, -90, -100, -110, -120], tacc=[1] * 11),
        sample("Laser Up", [15, 15, 14, 13, 12, 11, 10, 8, 6, 4, 2, 0],
               tone=[0, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40], tacc=1),
        # Siren: up eight ticks, down eight, the accumulated offset back at zero every cycle.
        sample("Siren", [13] * 16, tone=[12] * 8 + [-12] * 8, tacc=1, loop=(0, 15)),
        sample("Explosion", [15, 15, 14] + decay(14, 45), noise=[20, 24, 28, 31], T=[1, 0], N=1,
               tone=[0, -300], tacc=1),
        sample("Wind", [4, 6, 8, 9, 10, 9, 8, 6, 5, 4, 5, 7], noise=[8, 9, 10, 11, 10, 9, 8, 7, 8, 9, 10, 9],
               T=0, N=1, loop=(0, 11)),
        # The noise period falls by one each tick: the hiss rises.
        sample("Noise Riser", [8, 9, 10, 11] + [12] * 28, noise=[31] * 31 + [0], nacc=[0] + [1] * 30 + [0],
               T=0, N=1),
        sample("Coin Blip", [15, 15, 15, 14, 14, 13, 12, 11, 10, 8, 6, 4, 2, 0], tone=[0, 0, 0] + [120] * 11),
        sample("Power Up", [13] * 24 + [0], tone=[20, 20, 20, -40] * 6, tacc=[1] * 24),
        sample("Alarm", [14] * 8, tone=[0, 0, 0, 0, 150, 150, 150, 150], loop=(0, 7)),
        # Bubble: a short rise repeated; the accumulator falls back by what each cycle rose.
        sample("Bubble", [12, 13, 14, 12], tone=[30, 30, 30, -90], tacc=1, loop=(0, 3)),
        sample("Teleport", [14] * 12 + decay(12, 10),
               tone=[80, 80, 80, -80, -80, -80] * 2 + [60] * 10, tacc=1),
        sample("Robot Voice", [14, 14, 14, 14], noise=[6, 9, 12, 3], N=[1, 0, 1, 0], tone=[0, 40, 0, -40],
               loop=(0, 3)),
        sample("Thunder", [15, 15, 14, 14, 13] + decay(13, 55), noise=[31, 29, 27, 25, 24], T=[1, 1, 0], N=1,
               tone=[0, -200], tacc=1),
        sample("Helicopter", [14, 3, 13, 3], noise=[18], T=0, N=1, loop=(0, 3)),
        sample("Buzz Engine", [14], tone=0, E=1, loop=(0, 0)),
        sample("Zap", [15, 14, 12, 10, 8, 6, 4, 2, 0], tone=[600, -150, -150, -150, -150, -150, -150, -150],
               tacc=1),
    ]
    ornaments = [
        once("Coin", [0, 0, 0, 5]),
        once("Coin High", [0, 0, 0, 7, 7, 7, 12]),
        once("Jump", [0, 2, 4, 5, 7, 9, 11, 12]),
        once("Fall Two Oct", [0, -2, -4, -6, -8, -10, -12, -14, -16, -18, -20, -22, -24]),
        once("Rise Two Oct", [0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24]),
        ornament("Alarm Tritone", [0] * 4 + [6] * 4),
        ornament("Ring Octaves", [0, 12, 24, 12]),
        ornament("Warble", [0, 1, 2, 1, 0, -1, -2, -1]),
        ornament("Chaos", [0, 11, 3, 17, -5, 8, 22, -2]),
        once("Game Over", [0] * 6 + [-1] * 6 + [-2] * 6 + [-5] * 6 + [-12]),
        once("Powerup Steps", [0, 0, 4, 4, 7, 7, 12, 12, 16, 16, 19, 19, 24]),
        ornament("Siren Wide", [0, 0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1]),
        once("Dive", [12, 10, 8, 6, 4, 2, 0, -2, -4, -6, -8, -10, -12, -14, -16, -18, -20, -22, -24]),
        ornament("Stutter", [0, 0, 24, 24]),
        once("Launch", [-24, -20, -16, -12, -8, -4, 0]),
        held("Octave Up", 12),
    ]
    return samples, ornaments


def starter():
    d, _ = drums()
    b, _ = bass()
    l, _ = leads()
    a, _ = arps()
    p, _ = pads()
    f, _ = fx()
    pick = lambda bank, name: next(s for s in bank if s["name"] == name)
    samples = [pick(d, "Kick Deep"), pick(d, "Snare Tight"), pick(d, "Hat Closed"), pick(d, "Hat Open"),
               pick(d, "Tom Low"), pick(b, "Bass Pluck"), pick(b, "Buzz Bass"), pick(b, "Bass Slap"),
               pick(l, "Lead Vibrato"), pick(l, "Lead Echo"), pick(l, "Lead Square"), pick(a, "Arp Pluck"),
               pick(a, "Arp Echo"), pick(p, "Pad Swell"), pick(p, "Pad Chorus"), pick(f, "Laser Down")]
    ornaments = [
        chord_arp("Major"), chord_arp("Minor"), chord_arp("Seventh"), chord_arp("Major 7"),
        chord_arp("Minor 7"), chord_arp("Sus4"), chord_arp("Octave"), chord_arp("Power"),
        once("Kick Drop", [0, -5, -10, -15, -19, -24]),
        once("Tom Fall", [0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12]),
        ornament("Trill Half Up", [0, 0, 1, 1]),
        ornament("Trill Whole Up", [0, 0, 2, 2]),
        once("Octave Slap", [12, 0]),
        once("Grace Below", [-2, -2, 0]),
        ornament("Octave Echo", [0] * 4 + [12] * 4),
        once("Coin", [0, 0, 0, 5]),
    ]
    return samples, ornaments


def retro():
    samples = [
        sample("Beeper", [13], loop=(0, 0)),
        sample("Tape Load", [9, 9, 9, 9], noise=[3, 0, 3, 0], T=[1, 0, 1, 0], N=[0, 1, 0, 1],
               tone=[0, 0, 200, 0], loop=(0, 3)),
        sample("Bell", [15, 13, 14, 12, 13, 11, 12, 10, 11, 9, 10, 8, 9, 7, 8, 6, 7, 5, 6, 4, 5, 3, 4, 2, 3, 1, 0],
               tone=[0, 1] * 13 + [0]),
        sample("Octave Buzz", [15, 14, 13], E=[1, 1, 1], tone=0, loop=(2, 2)),
        sample("Brass", [9, 11, 13, 14, 14] + [13] * 8, tone=[-6, -3, 0, 0, 0] + vibrato(3), loop=(5, 12)),
        sample("Flute", [6, 8, 10, 11] + [11] * 8, noise=[14], N=[1, 1, 0], tone=[0] * 4 + vibrato(2), loop=(4, 11)),
        sample("Harpsichord", [15, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0], tone=[3, 1]),
        sample("Organ Perc", [15, 13, 12, 12, 11], loop=(4, 4)),
        sample("Glitch Hit", [15, 15, 15, 12, 8, 0], tone=[0, 700, -200, 300, 0], noise=[1, 1, 1, 9], N=[1, 0, 1, 1, 0]),
        sample("Robot Beep", [14, 14, 14, 0, 14, 14, 14, 0], tone=[0, 0, 0, 0, 200, 200, 200, 0]),
        sample("Sonar Ping", [15, 13, 11, 9, 7, 5, 3, 0, 0, 0, 0, 9, 7, 5, 3, 1, 0, 0, 0, 0, 5, 4, 3, 2, 1, 0]),
        sample("Boing", [15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0],
               tone=[0, 120, 120, -60, -60, -60, -60, 40, 40, 40, -20, -20, -20, 10, 10, 10], tacc=1),
        sample("Jump", [14, 14, 13, 13, 12, 11, 9, 6, 3, 0], tone=[0, 30, 30, 30, 30, 30, 30, 30, 30], tacc=1),
        sample("Score Tick", [14, 10, 6, 0], tone=[0, 0, 0]),
        sample("Game Over", [14] * 40 + decay(13, 8),
               tone=[0] * 10 + [-4] * 10 + [0] * 10 + [-4] * 10 + [-3] * 8, tacc=1),
        sample("Chip Choir", [8, 10, 11, 12, 12, 12], tone=[0, 0, 0, 0, 2, -2], noise=[31], N=[1, 1, 0],
               loop=(4, 5)),
    ]
    ornaments = [
        chord_arp("Major", "Arp Up", shape="high"), chord_arp("Minor", "Arp Up", shape="high"),
        chord_arp("Major", "Arp Wave", shape="updown"), chord_arp("Minor", "Arp Wave", shape="updown"),
        chord_arp("Seventh"), chord_arp("Dim"), chord_arp("Octave"), chord_arp("Power"),
        once("Jump Up", [0, 0, 12]),
        ornament("Trill Half Up", [0, 1]),
        ornament("Beep Octaves", [0, 0, 0, 12, 12, 12]),
        once("Chirp", [24, 12, 0]),
        once("Game Over Fall", [0] * 8 + [-1] * 8 + [-2] * 8 + [-3] * 8 + [-12]),
        once("Round Start", [-12, -12, 0, 0, 12]),
        ornament("Vibrato Semi", [0, 0, 1, 1, 0, 0, -1, -1]),
        held("Octave Up", 12),
    ]
    return samples, ornaments


BANKS = {
    "drums": drums, "bass": bass, "leads": leads, "arps": arps,
    "pads": pads, "fx": fx, "starter": starter, "retro": retro,
}


def check(bank_name, samples, ornaments):
    for kind, items in (("sample", samples), ("ornament", ornaments)):
        if len(items) != 16:
            raise ValueError(f"{bank_name}: {len(items)} {kind}s, want 16")
        names = [item["name"] for item in items]
        if len(set(names)) != len(names):
            raise ValueError(f"{bank_name}: a {kind} name repeats")
        for name in names:
            if not 0 < len(name) <= NAME_LIMIT:
                raise ValueError(f"{bank_name}: {kind} name \"{name}\" longer than {NAME_LIMIT}")


def main():
    # A folder on the command line takes the place of Resources/Factory (the build's check that
    # the committed banks are this script's output writes elsewhere).
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else OUT
    out.mkdir(parents=True, exist_ok=True)
    for name, build in BANKS.items():
        samples, ornaments = build()
        check(name, samples, ornaments)
        document = {"type": "Brindle_All", "samples": samples, "ornaments": ornaments}
        # The plug-in's own writer: two-space indent, CR LF line breaks, UTF-8 without a byte-order mark.
        text = json.dumps(document, indent=2, ensure_ascii=False)
        (out / (name + ".brall")).write_bytes(text.replace("\n", "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Spectra of the same notes rendered with Band-Limited Output off and on, as a PNG.

Renders through brindle-render (the VST3 bundle, as a user runs it) a held note for three
instruments: a pure tone, noise at period 0 and the hardware envelope alone. Each row of the
picture overlays the spectrum of the sampled render (grey) and of the band-limited one (cyan),
4-term Blackman-Harris window over 32768 samples at 48 kHz, in dB below the strongest bin of
the sampled render. Standard library only.

    python3 scripts/spectrum-picture.py [build/Brindle_artefacts/Release/brindle-render] [docs/band-limited-spectrum.png]
"""

import cmath
import json
import math
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The demo's MIDI writer, which counts every length from the data.
sys.path.insert(0, str(ROOT / "examples"))
import make_demo  # noqa: E402
RATE = 48000
SIZE = 32768
STEPS = 64
NOTE = 96

# name, sample fields, extra --set options
INSTRUMENTS = [
    ("Pure tone, note 96", {"maskTData": 1, "maskNData": 0, "maskEData": 0}, []),
    ("Noise, period 0", {"maskTData": 0, "maskNData": 1, "maskEData": 0}, []),
    ("Envelope alone, shape 8, note 96", {"maskTData": 0, "maskNData": 0, "maskEData": 1}, ["envShape=0"]),
]


def sample_document(masks):
    sample = {"name": "Spectrum", "envData": [15] * STEPS, "noiseData": [0] * STEPS, "valData": [0] * STEPS,
              "opsVolData": [0] * STEPS, "opsToneData": [0] * STEPS, "opsEnvData": [0] * STEPS,
              "loopStart": 0, "loopEnd": 0}
    for key, value in masks.items():
        sample[key] = [value] * STEPS
    return json.dumps({"type": "Brindle_Sample", "sample": sample}).encode("utf-8")


def held_note_midi(note, seconds):
    ticks = 480  # per quarter note at the default 120 BPM: 960 ticks a second
    length = int(seconds * 960)
    track = make_demo.track_chunk([(0, bytes([0x90, note, 100])), (length, bytes([0x80, note, 0]))])
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks) + track


def read_wav_float(path):
    data = Path(path).read_bytes()
    position, channels, samples = 12, 2, None
    while position < len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            channels = struct.unpack("<H", body[2:4])[0]
        elif chunk == b"data":
            values = struct.unpack("<%df" % (len(body) // 4), body)
            samples = values[::channels]
        position += 8 + size + (size & 1)
    return samples


def fft(values):
    n = len(values)
    data = list(values)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j ^= bit
        if i < j:
            data[i], data[j] = data[j], data[i]
    length = 2
    while length <= n:
        unit = cmath.exp(-2j * math.pi / length)
        half = length // 2
        twiddles = [unit ** k for k in range(half)]
        for start in range(0, n, length):
            for k in range(half):
                even, odd = data[start + k], data[start + k + half] * twiddles[k]
                data[start + k], data[start + k + half] = even + odd, even - odd
        length <<= 1
    return data


def spectrum_db(samples):
    window = [0.35875 - 0.48829 * math.cos(2 * math.pi * i / SIZE) + 0.14128 * math.cos(4 * math.pi * i / SIZE)
              - 0.01168 * math.cos(6 * math.pi * i / SIZE) for i in range(SIZE)]
    bins = fft([s * w for s, w in zip(samples, window)])
    return [abs(b) ** 2 for b in bins[:SIZE // 2 + 1]]


# A 5 x 7 font for the labels.
GLYPHS = {
    "0": "01110100011001110101110011000101110", "1": "00100011000010000100001000010001110",
    "2": "01110100010000100010001000100011111", "3": "11111000100010000010000011000101110",
    "4": "00010001100101010010111110001000010", "5": "11111100001111000001000011000101110",
    "6": "00110010001000011110100011000101110", "7": "11111000010001000100010000100001000",
    "8": "01110100011000101110100011000101110", "9": "01110100011000101111000010001001100",
    "-": "00000000000000011111000000000000000", ",": "00000000000000000000001100010001000",
    ".": "00000000000000000000000000110001100", ":": "00000011000110000000011000110000000",
    " ": "0" * 35, "(": "00010001000100001000010000010000010", ")": "01000001000001000010000100010001000",
}
for letter, rows in {
    "A": "01110100011000111111100011000110001", "B": "11110100011000111110100011000111110",
    "C": "01110100011000010000100001000101110", "D": "11100100101000110001100011001011100",
    "E": "11111100001000011110100001000011111", "F": "11111100001000011110100001000010000",
    "G": "01110100011000010111100011000101111", "H": "10001100011000111111100011000110001",
    "I": "01110001000010000100001000010001110", "K": "10001100101010011000101001001010001",
    "L": "10000100001000010000100001000011111", "M": "10001110111010110101100011000110001",
    "N": "10001100011100110101100111000110001", "O": "01110100011000110001100011000101110",
    "P": "11110100011000111110100001000010000", "R": "11110100011000111110101001001010001",
    "S": "01111100001000001110000010000111110", "T": "11111001000010000100001000010000100",
    "U": "10001100011000110001100011000101110", "V": "10001100011000110001100010101000100",
    "W": "10001100011000110101101011010101010", "Y": "10001100010101000100001000010000100",
    "Z": "11111000010001000100010001000011111", "B": "11110100011000111110100011000111110",
}.items():
    GLYPHS[letter] = rows


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = [bytearray(colour * width) for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][3 * x:3 * x + 3] = bytes(colour)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.set(x, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def text(self, x, y, text, colour, scale=1):
        for char in text.upper():
            rows = GLYPHS.get(char, GLYPHS[" "])
            for index, bit in enumerate(rows):
                if bit == "1":
                    self.rect(x + (index % 5) * scale, y + (index // 5) * scale,
                              x + (index % 5 + 1) * scale, y + (index // 5 + 1) * scale, colour)
            x += 6 * scale

    def png(self):
        raw = b"".join(b"\x00" + bytes(row) for row in self.pixels)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


BACKGROUND, GRID, AXIS = (22, 25, 32), (48, 53, 64), (150, 155, 165)
SAMPLED, BAND_LIMITED = (150, 150, 150), (0, 200, 255)
FLOOR_DB = -140


def plot_row(canvas, top, title, sampled, band_limited):
    left, width, height = 60, 800, 200
    canvas.text(left, top, title, (230, 230, 230), 2)
    top += 24
    reference = max(sampled)
    for db in range(0, FLOOR_DB - 1, -20):
        y = top + round(-db / -FLOOR_DB * height)
        canvas.line(left, y, left + width, y, GRID)
        canvas.text(left - 6 * len(str(db)) - 6, y - 3, str(db), AXIS)
    for khz in range(0, 25, 4):
        x = left + round(khz / 24 * width)
        canvas.line(x, top, x, top + height, GRID)
        canvas.text(x - 3 * len(str(khz)), top + height + 5, str(khz), AXIS)
    canvas.text(left + width + 8, top + height + 5, "KHZ", AXIS)

    for power, colour in ((sampled, SAMPLED), (band_limited, BAND_LIMITED)):
        # Each pixel column shows the strongest bin it covers.
        per_column = (len(power) - 1) / width
        previous = None
        for column in range(width):
            chunk = power[int(column * per_column):int((column + 1) * per_column) + 1]
            db = 10 * math.log10(max(max(chunk) / reference, 1e-30))
            y = top + round(min(max(-db / -FLOOR_DB, 0.0), 1.0) * height)
            if previous is not None:
                canvas.line(left + column - 1, previous, left + column, y, colour)
            previous = y
    canvas.line(left, top, left, top + height, AXIS)
    canvas.line(left, top + height, left + width, top + height, AXIS)


def main():
    renderer = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build/Brindle_artefacts/Release/brindle-render"
    output = Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / "docs/band-limited-spectrum.png"
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        midi = folder / "note.mid"
        midi.write_bytes(held_note_midi(NOTE, 1.5))
        for title, masks, settings in INSTRUMENTS:
            document = folder / "instrument.brsmp"
            document.write_bytes(sample_document(masks))
            spectra = []
            for switch in (0, 1):
                wav = folder / ("render%d.wav" % switch)
                command = [str(renderer), "--midi", str(midi), "--sample", str(document), "--rate", str(RATE),
                           "--tail", "0", "--out", str(wav), "--set", "bandLimited=%d" % switch]
                for setting in settings:
                    command += ["--set", setting]
                subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
                samples = read_wav_float(wav)
                spectra.append(spectrum_db(samples[16384:16384 + SIZE]))
            rows.append((title, spectra[0], spectra[1]))

    canvas = Canvas(900, 40 + 262 * len(rows), BACKGROUND)
    canvas.text(60, 12, "BAND-LIMITED OUTPUT: OFF (GREY) AND ON (CYAN), 48 KHZ", (230, 230, 230), 2)
    for index, (title, sampled, band_limited) in enumerate(rows):
        plot_row(canvas, 44 + 262 * index, title, sampled, band_limited)
    output.write_bytes(canvas.png())
    print("wrote", output)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The pitch of a held note in a WAV file, for scripts/host-check.sh (standard library only).

  pitch.py FILE.wav SEGMENTS_JSON   SEGMENTS_JSON is [[from, to, label], ...] in seconds; prints
                                    JSON: for each segment its label and the frequency in Hz of
                                    the strongest spectral peak of the first channel between
                                    30 Hz and 5 kHz, over the middle of the segment (a tenth left
                                    out at each end, where the note or the wheel has just moved)

The chip's default instrument sounds its tone through the noise (the mixer lets the tone pass
only while the noise bit is up), so zero crossings count the noise; the tone's fundamental is
still the strongest line of the spectrum: found on the FFT of the Hann-windowed stretch, then
placed between bins where the stretch's transform is largest.
"""

import cmath
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_audio import read_wav  # noqa: E402


def fft(values):
    """Radix-2 FFT of a list whose length is a power of two."""
    n = len(values)
    if n == 1:
        return list(values)
    even, odd = fft(values[0::2]), fft(values[1::2])
    out = [0j] * n
    for k in range(n // 2):
        twiddle = cmath.exp(-2j * math.pi * k / n) * odd[k]
        out[k], out[k + n // 2] = even[k] + twiddle, even[k] - twiddle
    return out


def peak_frequency(samples, rate, low=30.0, high=5000.0):
    """Hz of the strongest line between low and high; 0 when the stretch is silent. The FFT
    finds its bin; the magnitude of the windowed signal's transform, evaluated directly, is
    then maximised within a bin either side (golden-section search, to a millionth of a bin)."""
    if not samples or not any(samples):
        return 0.0
    mean = sum(samples) / len(samples)
    count = len(samples)
    windowed = [(v - mean) * (0.5 - 0.5 * math.cos(2 * math.pi * i / (count - 1))) for i, v in enumerate(samples)]
    size = 1
    while size < count:
        size *= 2
    spectrum = fft(windowed + [0.0] * (size - count))
    first, last = max(1, int(low * size / rate)), min(size // 2 - 1, int(high * size / rate))
    peak = max(range(first, last + 1), key=lambda i: abs(spectrum[i]))

    def magnitude(hz):
        step = cmath.exp(-2j * math.pi * hz / rate)
        turn, total = 1 + 0j, 0j
        for value in windowed:
            total += value * turn
            turn *= step
        return abs(total)

    a, b = (peak - 1) * rate / size, (peak + 1) * rate / size
    ratio = (math.sqrt(5) - 1) / 2
    c, d = b - ratio * (b - a), a + ratio * (b - a)
    mc, md = magnitude(c), magnitude(d)
    while b - a > 1e-6 * rate / size:
        if mc > md:
            b, d, md = d, c, mc
            c = b - ratio * (b - a)
            mc = magnitude(c)
        else:
            a, c, mc = c, d, md
            d = a + ratio * (b - a)
            md = magnitude(d)
    return (a + b) / 2


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    _, rate, frames, _ = read_wav(argv[1])
    result = []
    for start, end, label in json.loads(argv[2]):
        margin = (end - start) / 10
        first, last = round((start + margin) * rate), round((end - margin) * rate)
        result.append({"label": label, "from": start, "to": end,
                       "hz": peak_frequency([frame[0] for frame in frames[first:last]], rate)})
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

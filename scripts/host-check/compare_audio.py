#!/usr/bin/env python3
"""Sample-by-sample comparison of WAV files for scripts/host-check.sh (standard library only).

  compare_audio.py A.wav B.wav    prints a JSON summary of B against A: sample counts, channels,
                                  the md5 of each file's samples (the data chunk alone, headers
                                  left out), the lag of B against A that lines their first sounds
                                  up, and the largest difference of the samples both hold at that
                                  lag; exits 0
"""

import hashlib
import json
import struct
import sys


def read_wav(path):
    """(channels, rate, frames as tuples of floats, data bytes) of a 16/24/32-bit PCM or float WAV."""
    with open(path, "rb") as source:
        data = source.read()
    if data[:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        raise SystemExit("compare_audio: %s is not a WAV file" % path)
    position, fmt, samples = 12, None, None
    while position + 8 <= len(data):
        chunk_id, size = data[position:position + 4], struct.unpack_from("<I", data, position + 4)[0]
        body = data[position + 8:position + 8 + size]
        if chunk_id == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif chunk_id == b"data":
            samples = body
        position += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise SystemExit("compare_audio: %s has no fmt or data chunk" % path)
    tag, channels, rate, bits = fmt
    width = bits // 8
    count = len(samples) // width
    if tag == 3 and bits == 32:
        values = struct.unpack("<%df" % count, samples[:count * 4])
    elif tag == 1 and bits == 16:
        values = [v / 32768.0 for v in struct.unpack("<%dh" % count, samples[:count * 2])]
    elif tag == 1 and bits == 24:
        values = [int.from_bytes(samples[i:i + 3], "little", signed=True) / 8388608.0
                  for i in range(0, count * 3, 3)]
    elif tag == 1 and bits == 32:
        values = [v / 2147483648.0 for v in struct.unpack("<%di" % count, samples[:count * 4])]
    else:
        raise SystemExit("compare_audio: %s: format %d with %d bits is not read here" % (path, tag, bits))
    frames = [tuple(values[i:i + channels]) for i in range(0, len(values) - channels + 1, channels)]
    return channels, rate, frames, samples


def first_sound(frames):
    return next((i for i, frame in enumerate(frames) if any(frame)), None)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    (ca, ra, a, da), (cb, rb, b, db) = read_wav(argv[1]), read_wav(argv[2])
    onset_a, onset_b = first_sound(a), first_sound(b)
    lag = (onset_b - onset_a) if onset_a is not None and onset_b is not None else 0
    # The frames both hold once B is shifted back by the lag.
    common = [(a[i], b[i + lag]) for i in range(max(0, -lag), min(len(a), len(b) - lag))]
    largest = max((abs(x - y) for fa, fb in common for x, y in zip(fa, fb)), default=0.0)
    differing = sum(1 for fa, fb in common if fa != fb)
    print(json.dumps({
        "frames": [len(a), len(b)], "channels": [ca, cb], "rates": [ra, rb],
        "md5": [hashlib.md5(da).hexdigest(), hashlib.md5(db).hexdigest()],
        "firstSound": [onset_a, onset_b], "lag": lag, "compared": len(common),
        "differingFrames": differing, "largestDifference": largest,
        "peak": [max((abs(x) for f in a for x in f), default=0.0), max((abs(x) for f in b for x in f), default=0.0)],
        "identical": len(a) == len(b) and lag == 0 and differing == 0 and ca == cb,
    }))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

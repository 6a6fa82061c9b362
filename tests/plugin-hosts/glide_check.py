"""Checks that an automated change landed and glided in a render.

    glide_check.py OUT BEFORE AFTER AT MAX_LATE GLIDE

OUT, BEFORE and AFTER are 32-bit float WAV files of the same length: a render with the
change, and renders holding the old and the new value throughout. OUT must have
BEFORE's samples up to frame AT (the change's frame), leave them at most MAX_LATE
frames after AT (a host applies a change at a block's start), take GLIDE frames to
reach AFTER's samples (the first of them still renders the old value, so at least
GLIDE - 1 frames differ from both), and then hold them to the end.
"""
import array
import struct
import sys


def frames(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"glide_check.py: {path} is not a WAV file")
    at, channels, bits, samples = 12, None, None, None
    while at + 8 <= len(data):
        name, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if name == b"fmt ":
            channels, bits = struct.unpack("<H", body[2:4])[0], struct.unpack("<H", body[14:16])[0]
        elif name == b"data":
            samples = array.array("I", body)  # the bits of each float
        at += 8 + size + (size & 1)
    if channels is None or bits != 32 or samples is None:
        sys.exit(f"glide_check.py: {path} is not 32-bit float audio")
    return [tuple(samples[k:k + channels]) for k in range(0, len(samples), channels)]


def main():
    out, before, after = (frames(p) for p in sys.argv[1:4])
    at, max_late, glide = (int(v) for v in sys.argv[4:7])
    if not len(out) == len(before) == len(after):
        sys.exit("glide_check.py: the renders differ in length")
    left = next((k for k in range(len(out)) if out[k] != before[k]), len(out))
    landed = len(out)
    while landed > 0 and out[landed - 1] == after[landed - 1]:
        landed -= 1
    print(f"left the old value's samples at frame {left}, holds the new value's from frame {landed} "
          f"(change at {at}, a glide of {glide} frames)")
    if left < at:
        sys.exit(f"the change started {at - left} frames early")
    if left > at + max_late:
        sys.exit(f"the change started {left - at} frames late")
    if landed - left < glide - 1:
        sys.exit(f"the change took {landed - left} frames: it did not glide")
    if landed >= len(out):
        sys.exit("the render never reached the new value's samples")


main()

#!/usr/bin/env python3
"""Compares the samples of two WAV files, whatever else their headers hold.

    same_samples.py <expected.wav> <actual.wav> [--differs-from <input.wav>]

Both files must have the same channels, rate and sample format and the same sample bytes
(the data chunk); the chunks around it (fact, PEAK, list, ...) may differ, as they do between
libsndfile's writer and the Windows host's own. With --differs-from, the samples must also
differ from that file's (an effect that did nothing would pass the first test). Prints
"same samples: <frames> frames" and exits 0, or says what differs and exits 1.
"""
import argparse
import struct
import sys

FLOAT_TAG, EXTENSIBLE_TAG = 3, 0xFFFE


def read_wav(path):
    """The format (tag, channels, rate, bits) and the data chunk's bytes of a RIFF WAVE file."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a RIFF WAVE file")
    fmt = samples = None
    at = 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate, _, block, bits = struct.unpack_from("<HHIIHH", body)
            if tag == EXTENSIBLE_TAG and len(body) >= 26:
                tag = struct.unpack_from("<H", body, 24)[0]  # the subformat's first two bytes
            fmt = (tag, channels, rate, bits, block)
        elif chunk == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path} has no {'fmt ' if fmt is None else 'data'} chunk")
    return fmt, samples


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("expected")
    parser.add_argument("actual")
    parser.add_argument("--differs-from", metavar="INPUT")
    args = parser.parse_args()
    try:
        (fmt, expected), (actual_fmt, actual) = read_wav(args.expected), read_wav(args.actual)
        source = read_wav(args.differs_from)[1] if args.differs_from else None
    except (OSError, ValueError, struct.error) as error:
        sys.exit(f"same_samples: {error}")
    names = ("format tag", "channels", "rate", "bits per sample", "block size")
    for name, want, got in zip(names, fmt, actual_fmt):
        if want != got:
            sys.exit(f"same_samples: {args.actual} has {name} {got}, {args.expected} has {want}")
    if not expected:
        sys.exit(f"same_samples: {args.expected} holds no samples")
    if expected != actual:
        first = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b), min(len(expected), len(actual)))
        sys.exit(f"same_samples: the samples differ ({len(expected)} and {len(actual)} bytes; "
                 f"first difference in frame {first // fmt[4]})")
    if source is not None and source == actual:
        sys.exit(f"same_samples: {args.actual} holds the samples of {args.differs_from} unchanged")
    print(f"same samples: {len(expected) // fmt[4]} frames")


if __name__ == "__main__":
    main()

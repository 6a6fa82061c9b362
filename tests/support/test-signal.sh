#!/usr/bin/env bash
# Writes the test signal the host checks render: 3 s of 32-bit float stereo at 44.1 kHz, a
# tone of 440 Hz on the left and of 997 Hz on the right, 3 dB below full scale.
#
#   test-signal.sh <output.wav>
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: test-signal.sh <output.wav>" >&2; exit 2; }
exec sox -n -r 44100 -c 2 -b 32 -e floating-point "$1" synth 3 sine 440 sine 997 gain -3

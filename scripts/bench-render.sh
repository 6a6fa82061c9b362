#!/usr/bin/env bash
# Times the host program rendering a 60 s stereo float file through Corvane against
# `sox in.wav out.wav remix 1v0.8,2v0.2 1v0.2,2v0.8` (the same mix as the default
# settings), median of 5 runs each in the same run, in wall-clock and in processor
# time, and reports the host's peak memory for a 60 s and a 10 min file. Each run
# writes a new output file, as a render to a fresh name does. The host flushes its
# output to disk only when it replaces an existing file (sox never does); that case is
# timed too, and the processor times show the work without the wait.
#
#   scripts/bench-render.sh BUILD_DIR     BUILD_DIR holds host/corvane-host and the
#                                         Brivo library (a native build)
#
# Prints lines "name<TAB>value<TAB>unit" for scripts/bench.sh to read.
set -euo pipefail

build=${1:?usage: bench-render.sh BUILD_DIR}
host=$build/host/corvane-host
library=$(find "$build/plugin" -maxdepth 1 -name '*Brivo*.so' -print -quit 2>/dev/null || true)
[[ -x $host ]] || { echo "bench-render: no host program at $host" >&2; exit 2; }
[[ -n $library ]] || { echo "bench-render: no Brivo library under $build/plugin" >&2; exit 2; }
command -v sox >/dev/null || { echo "bench-render: sox is not installed" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "bench-render: GNU time (/usr/bin/time) is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Two tones, 32-bit float stereo at 44.1 kHz.
make_input() { sox -q -n -r 44100 -c 2 -b 32 -e floating-point "$1" synth "$2" sine 440 sine 660 gain -6; }
make_input "$work/in60.wav" 60
make_input "$work/in600.wav" 600

# Wall-clock and processor seconds (user + system) of each program, run alternately
# five times so that a change in the machine's load hits both; medians.
python3 "$(dirname "${BASH_SOURCE[0]}")/bench.py" render "$host" "$library" "$work"

# Peak resident memory in KiB.
peak() { /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null && cat "$work/peak"; }
peak60=$(peak "$host" -q --library "$library" "$work/in60.wav" "$work/out-host.wav")
peak600=$(peak "$host" -q --library "$library" "$work/in600.wav" "$work/out-host.wav")

printf 'host_peak_60s\t%s\tKiB\n' "$peak60"
printf 'host_peak_600s\t%s\tKiB\n' "$peak600"

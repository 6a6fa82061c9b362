#!/usr/bin/env bash
# Times the host program rendering a 60 s stereo float file through Corvane against
# `sox in.wav out.wav remix 1v0.8,2v0.2 1v0.2,2v0.8` (the same mix as the default
# settings), median of 5 runs each in the same run, and reports the host's peak
# memory for a 60 s and a 10 min file.
#
#   scripts/bench-render.sh BUILD_DIR     BUILD_DIR holds host/corvane-host and the
#                                         Brivo library (a native build)
#
# Prints lines "name<TAB>value<TAB>unit" for scripts/bench.sh to read.
set -euo pipefail

build=${1:?usage: bench-render.sh BUILD_DIR}
host=$build/host/corvane-host
library=$(find "$build/module" -maxdepth 1 -name '*Brivo*.so' -print -quit 2>/dev/null || true)
[[ -x $host ]] || { echo "bench-render: no host program at $host" >&2; exit 2; }
[[ -n $library ]] || { echo "bench-render: no Brivo library under $build/module" >&2; exit 2; }
command -v sox >/dev/null || { echo "bench-render: sox is not installed" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "bench-render: GNU time (/usr/bin/time) is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Two tones, 32-bit float stereo at 44.1 kHz.
make_input() { sox -q -n -r 44100 -c 2 -b 32 -e floating-point "$1" synth "$2" sine 440 sine 660 gain -6; }
make_input "$work/in60.wav" 60
make_input "$work/in600.wav" 600

render() { "$host" -q --library "$library" "$1" "$2"; }
remix() { sox -q "$1" "$2" remix 1v0.8,2v0.2 1v0.2,2v0.8; }

# Seconds for one run of a command, from the monotonic clock.
seconds() {
    local begin end
    begin=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v b="$begin" -v e="$end" 'BEGIN { printf "%.6f\n", (e - b) / 1e9 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Alternate the two programs so that a change in the machine's load hits both.
host_times=() sox_times=()
for _ in 1 2 3 4 5; do
    host_times+=("$(seconds render "$work/in60.wav" "$work/out-host.wav")")
    sox_times+=("$(seconds remix "$work/in60.wav" "$work/out-sox.wav")")
done
host_median=$(printf '%s\n' "${host_times[@]}" | median)
sox_median=$(printf '%s\n' "${sox_times[@]}" | median)

# Peak resident memory in KiB.
peak() { /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null && cat "$work/peak"; }
peak60=$(peak "$host" -q --library "$library" "$work/in60.wav" "$work/out-host.wav")
peak600=$(peak "$host" -q --library "$library" "$work/in600.wav" "$work/out-host.wav")

printf 'host_render_60s\t%s\ts\n' "$host_median"
printf 'sox_remix_60s\t%s\ts\n' "$sox_median"
printf 'host_peak_60s\t%s\tKiB\n' "$peak60"
printf 'host_peak_600s\t%s\tKiB\n' "$peak600"

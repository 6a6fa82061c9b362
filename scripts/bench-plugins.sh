#!/usr/bin/env bash
# Times Corvane's Linux plug-ins in real hosts beside other plug-ins in the same host,
# alternately, median of 7 rounds each, all in the same run:
#   lv2bench: Corvane's LV2 bundle against eg-amp (the LV2 example gain; mono, so its
#             figure is one channel to Corvane's two), 4,410,000 frames in blocks of 1,024;
#   sox:      a 120 s stereo float file through Corvane's LADSPA plug-in, through the
#             LADSPA SDK's amp_stereo (a plain gain) and through bs2b-ladspa's cross-feed,
#             and through no effect at all, the cost of sox itself; output discarded.
#             Processor time (user + system) of the whole sox process: sox's own sample
#             conversions are most of it, and wall-clock time on a shared machine is noise.
#
#   scripts/bench-plugins.sh BUILD_DIR     BUILD_DIR holds lib/lv2/corvane.lv2 and
#                                          lib/ladspa/corvane.so (a native build)
#
# Prints lines "name<TAB>value<TAB>unit" (seconds, medians) for scripts/bench.sh to read.
set -euo pipefail

build=$(cd "${1:?usage: bench-plugins.sh BUILD_DIR}" && pwd)  # lilv takes only absolute paths in LV2_PATH
amp_uri=http://lv2plug.in/plugins/eg-amp
[[ -f $build/lib/lv2/corvane.lv2/corvane.so && -f $build/lib/ladspa/corvane.so ]] ||
    { echo "bench-plugins: no plug-ins under $build/lib" >&2; exit 2; }
# The plug-in's URI as the bundle's manifest names it.
uri=$(sed -n 's/^<\([^>]*\)>$/\1/p' "$build/lib/lv2/corvane.lv2/manifest.ttl")
for tool in lv2bench sox python3; do
    command -v "$tool" >/dev/null || { echo "bench-plugins: $tool is not installed" >&2; exit 2; }
done
for plugin in /usr/lib/lv2/eg-amp.lv2/manifest.ttl /usr/lib/ladspa/amp.so /usr/lib/ladspa/bs2b.so; do
    [[ -f $plugin ]] || { echo "bench-plugins: $plugin is missing (lv2-examples, ladspa-sdk, bs2b-ladspa)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -q -n -r 44100 -c 2 -b 32 -e floating-point "$work/in.wav" synth 120 sine 440 sine 660 gain -6

python3 "$(dirname "${BASH_SOURCE[0]}")/bench.py" plugins "$build" "$uri" "$amp_uri" "$work"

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

python3 - "$build" "$uri" "$amp_uri" "$work" <<'PY'
import os, statistics, subprocess, sys

build, uri, amp_uri, work = sys.argv[1:5]
lv2_env = dict(os.environ, LV2_PATH=f"{build}/lib/lv2:/usr/lib/lv2")
ladspa_env = dict(os.environ, LADSPA_PATH=f"{build}/lib/ladspa:/usr/lib/ladspa")
source = ["sox", "-q", "-D", f"{work}/in.wav", "-n"]
sox_runs = {
    # Corvane's seven values in port order: the neutral ones, Enabled 1 processing.
    "sox_corvane": source + ["ladspa", "corvane", "corvane", "1", "10", "10", "40", "10", "1", "1"],
    "sox_amp_stereo": source + ["ladspa", "amp", "amp_stereo", "1"],
    "sox_bs2b": source + ["ladspa", "bs2b", "bs2b", "725", "4.5"],
    "sox_no_effect": source,
}
frames = "4410000"
lv2_runs = {
    "lv2bench_corvane": ["lv2bench", "-n", frames, "-b", "1024", uri],
    "lv2bench_eg_amp": ["lv2bench", "-n", frames, "-b", "1024", amp_uri],
}
times = {name: [] for name in list(sox_runs) + list(lv2_runs)}
for _ in range(7):
    for name, command in sox_runs.items():
        process = subprocess.Popen(command, env=ladspa_env, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        if status != 0:
            sys.exit(f"bench-plugins: {name} failed")
        times[name].append(usage.ru_utime + usage.ru_stime)
    for name, command in lv2_runs.items():
        # lv2bench prints the seconds the plug-in's run() took, then the URI.
        line = subprocess.run(command, env=lv2_env, check=True, capture_output=True, text=True).stdout.split()
        times[name].append(float(line[0]))
for name, values in times.items():
    print(f"{name}\t{statistics.median(values):.6f}\ts")
PY

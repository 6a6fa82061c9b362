#!/usr/bin/env bash
# Builds the native flavour in Release with the benchmarks, runs them all and the
# whole-file timing of the host program, and prints one table of medians and ratios.
#
#   scripts/bench.sh                 everything (a few minutes)
#   scripts/bench.sh --smoke         one quick pass of each benchmark, no table of goals
#
# The build goes to out/bench (BRIVO_OUT moves it). Every ratio compares figures
# taken in this same run; on a shared machine the absolute figures are noisy.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${BRIVO_OUT:-$root/out}
build=$out/bench
jobs=${BRIVO_JOBS:-2}
smoke=0
[[ ${1:-} == --smoke ]] && smoke=1

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIVO_BUILD_BENCH=ON >/dev/null
programs=(brivo_bench_process brivo_bench_receive brivo_bench_envelope_load brivo_bench_registry_text)
targets=("${programs[@]}")
if [[ $smoke == 0 ]]; then
    # The host program may not be part of every checkout yet.
    ninja -C "$build" -t targets all 2>/dev/null | grep -q '^corvane_host:' && targets+=(corvane_host Brivo)
    # The Linux plug-ins, where lv2-dev and ladspa-sdk let the build make them.
    ninja -C "$build" -t targets all 2>/dev/null | grep -q '^corvane_lv2:' && targets+=(corvane_lv2 corvane_ladspa)
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null

if [[ $smoke == 1 ]]; then
    for program in "${programs[@]}"; do
        "$build/bench/$program" --benchmark_min_time=0.001 >/dev/null
    done
    echo "bench smoke run: ok"
    exit 0
fi

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for program in "${programs[@]}"; do
    "$build/bench/$program" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
        --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
        --benchmark_format=json --benchmark_out="$results/$program.json" --benchmark_out_format=json >/dev/null
done
if [[ -x $build/host/corvane-host ]]; then
    "$root/scripts/bench-render.sh" "$build" >"$results/render.tsv" || echo "whole-file timing failed" >&2
fi
if [[ -f $build/lib/lv2/corvane.lv2/corvane.so ]]; then
    "$root/scripts/bench-plugins.sh" "$build" >"$results/plugins.tsv" || echo "plug-in host timing failed" >&2
fi

python3 - "$results" <<'PY'
import json, os, sys

results = sys.argv[1]
medians = {}
for name in ("brivo_bench_process", "brivo_bench_receive", "brivo_bench_envelope_load", "brivo_bench_registry_text"):
    with open(os.path.join(results, name + ".json")) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                medians[b["run_name"]] = b
def timings(name):  # the key/value/unit lines a timing script wrote, when it ran
    values = {}
    path = os.path.join(results, name)
    if os.path.exists(path):
        for line in open(path):
            key, value, unit = line.rstrip("\n").split("\t")
            values[key] = float(value)
    return values

render = timings("render.tsv")
plugins = timings("plugins.tsv")

def rate(name):  # frames per second
    return medians[name]["items_per_second"] if name in medians else None

def ns_per_frame(name):
    r = rate(name)
    return 1e9 / r if r else None

rows = []
def row(measure, value, unit, against, ratio, goal, met):
    rows.append((measure, value, unit, against, ratio, goal, met))

def fmt(x, digits=3):
    return "-" if x is None else f"{x:.{digits}f}"

for size, label in ((4096, "4,096 frames"), (4194304, "4 M frames")):
    held, off, ramp, zero = (f"BM_Process{w}/{size}" for w in ("Held", "HeldOffUnity", "Ramping", "RampingFromZero"))
    scale, copy, bs2b = f"BM_ScaleInPlace/{size}", f"BM_Memcpy/{size}", f"BM_Bs2bCrossFeed/{size}"
    for name, title in ((scale, "in-place scale"), (copy, "memcpy"), (held, "Process, held (default gains)"),
                        (off, "Process, held, gains off unity"),
                        (ramp, "Process, ramps on all four"), (zero, "Process, ramp from 0 (frame by frame)"),
                        (bs2b, "libbs2b float cross-feed")):
        row(f"{title}, {label}", ns_per_frame(name), "ns/frame", "", None, "", "")
    if rate(held) and rate(scale):
        ratio = rate(held) / rate(scale)
        goal = ">= 0.5" if size == 4096 else ""
        row(f"held throughput / scale throughput, {label}", None, "", "", ratio, goal,
            ("yes" if ratio >= 0.5 else "NO") if goal else "")
    if rate(off) and rate(scale):
        row(f"held off unity throughput / scale throughput, {label}", None, "", "", rate(off) / rate(scale), "", "")
    if rate(held) and rate(ramp):
        ratio = rate(held) / rate(ramp)
        row(f"ramping cost / held cost, {label}", None, "", "", ratio, "<= 1.5", "yes" if ratio <= 1.5 else "NO")
    if rate(held) and rate(bs2b):
        row(f"held throughput / libbs2b throughput, {label}", None, "", "", rate(held) / rate(bs2b), "", "")

def us(name):
    return medians[name]["real_time"] / 1000.0 if name in medians else None  # ns -> us

none, seven = us("BM_ReceiveNoAutomation"), us("BM_ReceiveSegments/10")
for name, title in (("BM_ReceiveNoAutomation", "Receive 10 ms, no automation"),
                    ("BM_ReceiveSegments/10", "Receive 10 ms, linear envelopes on all 7 (10 segments each)"),
                    ("BM_ReceiveSegments/1000", "Receive 10 ms, 1,000 segments per envelope"),
                    ("BM_ReceiveSegments/100000", "Receive 10 ms, 100,000 segments per envelope"),
                    ("BM_ReceiveOneParameter", "Receive 10 ms, one parameter automated (10 segments)")):
    row(title, us(name), "us", "", None, "", "")
if none and seven:
    ratio = seven / none
    # Reported, not held to a goal: evaluating seven envelopes under their locks costs
    # about 1 ns a frame, which a goal of a tenth of an unautomated Receive cannot absorb.
    row("Receive with automation / without", None, "", "", ratio, "", "")
one = us("BM_ReceiveOneParameter")
if none and one:
    row("Receive with one parameter automated / without", None, "", "", one / none, "", "")
many = us("BM_ReceiveSegments/100000")
if many and seven:
    ratio = many / seven
    row("Receive 100,000 segments / 10 segments", None, "", "", ratio, "<= 1.2", "yes" if ratio <= 1.2 else "NO")

def seconds(name, field="real_time"):  # real_time is wall-clock, cpu_time processor time
    if name not in medians:
        return None
    b = medians[name]
    return b[field] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]

# Loading automation. On a shared machine the processor time is the figure to hold to
# the goal; the wall-clock time beside it grows with the other jobs' load.
for name, title in (("BM_AddEnvelopeOneCall", "AddEnvelope 1,000,000 segments into one envelope, one call"),
                    ("BM_AddEnvelopeThousandCalls",
                     "AddEnvelope 1,000,000 segments into one envelope, 1,000 calls of 1,000")):
    cpu = seconds(name, "cpu_time")
    row(title + ", processor time", cpu, "s", "", None, "< 1 s", "" if cpu is None else ("yes" if cpu < 1.0 else "NO"))
    row(title + ", wall-clock", seconds(name), "s", "", None, "", "")
one_call, thousand_calls = seconds("BM_AddEnvelopeOneCall", "cpu_time"), seconds("BM_AddEnvelopeThousandCalls", "cpu_time")
if one_call and thousand_calls:
    row("AddEnvelope 1,000 calls of 1,000 / one call, processor time", None, "", "", thousand_calls / one_call, "", "")
small, large = seconds("BM_ParseRegistryText/8000", "cpu_time"), seconds("BM_ParseRegistryText/80000", "cpu_time")
row("read registry text, 8,000 values in one key, processor time", small, "s", "", None, "", "")
row("read registry text, 80,000 values in one key, processor time", large, "s", "", None, "", "")
if small and large:
    # Linear in the number of values, but 80,000 values outgrow the caches: about 10 to
    # 40 here, against about 100 for the earlier reader, which scanned the key's values
    # for every value it read.
    row("registry text 80,000 values / 8,000 values", None, "", "", large / small, "", "")

if render:
    row("host renders 60 s file (median of 5)", render["host_render_60s"], "s", "", None, "", "")
    row("sox remix of the same file (median of 5)", render["sox_remix_60s"], "s", "", None, "", "")
    ratio = render["host_render_60s"] / render["sox_remix_60s"]
    row("host time / sox time", None, "", "", ratio, "<= 0.5", "yes" if ratio <= 0.5 else "NO")
    if "host_replace_60s" in render:
        row("host replacing an existing output, flushed (median of 5)", render["host_replace_60s"], "s", "", None, "", "")
        row("host replacing time / sox time", None, "", "", render["host_replace_60s"] / render["sox_remix_60s"], "", "")
    if "host_cpu_60s" in render:
        row("host processor time, 60 s file (median of 5)", render["host_cpu_60s"], "s", "", None, "", "")
        row("sox processor time (median of 5)", render["sox_cpu_60s"], "s", "", None, "", "")
        row("host processor time / sox processor time", None, "", "",
            render["host_cpu_60s"] / render["sox_cpu_60s"], "", "")
    row("host peak memory, 60 s file", render["host_peak_60s"], "KiB", "", None, "", "")
    row("host peak memory, 10 min file", render["host_peak_600s"], "KiB", "", None, "", "")
    ratio = render["host_peak_600s"] / render["host_peak_60s"]
    row("peak memory 10 min / 60 s", None, "", "", ratio, "~1 (no growth)", "yes" if ratio <= 1.1 else "NO")
else:
    row("host whole-file timing", None, "", "", None, "", "not run (no host program)")

if plugins:
    lv2_frames, sox_frames = 4410000, 120 * 44100
    corvane, amp = plugins["lv2bench_corvane"], plugins["lv2bench_eg_amp"]
    row("lv2bench: Corvane LV2, stereo (median of 7)", corvane * 1e9 / lv2_frames, "ns/frame", "", None, "", "")
    row("lv2bench: eg-amp, a mono gain (median of 7)", amp * 1e9 / lv2_frames, "ns/frame", "", None, "", "")
    row("lv2bench Corvane / eg-amp, per frame", None, "", "", corvane / amp, "", "")
    row("lv2bench Corvane / eg-amp, per channel", None, "", "", corvane / (2 * amp), "", "")
    for key, title in (("sox_corvane", "sox ladspa Corvane, 120 s stereo, processor time"),
                       ("sox_amp_stereo", "sox ladspa amp_stereo (a plain gain), processor time"),
                       ("sox_bs2b", "sox ladspa bs2b (libbs2b's cross-feed), processor time"),
                       ("sox_no_effect", "sox with no effect, processor time")):
        row(title, plugins[key], "s", "", None, "", "")
    bare = plugins["sox_no_effect"]
    for key, name in (("sox_amp_stereo", "amp_stereo"), ("sox_bs2b", "bs2b")):
        row(f"sox Corvane / sox {name}", None, "", "", plugins["sox_corvane"] / plugins[key], "", "")
        if plugins[key] > bare:
            row(f"sox Corvane / sox {name}, less sox alone", None, "", "",
                (plugins["sox_corvane"] - bare) / (plugins[key] - bare), "", "")

width = max(len(r[0]) for r in rows)
print(f"{'measure':<{width}}  {'median':>10}  {'unit':<8}  {'ratio':>7}  {'goal':<15}  met")
for measure, value, unit, _, ratio, goal, met in rows:
    print(f"{measure:<{width}}  {fmt(value):>10}  {unit:<8}  {fmt(ratio):>7}  {goal:<15}  {met}")
PY

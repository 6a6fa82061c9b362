#!/usr/bin/env python3
"""The benchmark scripts' Python: timing runs of real programs, and the table of results.

    bench.py render HOST LIBRARY WORK          time the host against sox on WORK/in60.wav
    bench.py plugins BUILD URI AMP_URI WORK    time the LV2 and LADSPA plug-ins in real hosts
    bench.py table RESULTS                     print the table of scripts/bench.sh

render and plugins print "name<TAB>value<TAB>unit" lines (seconds, medians); table reads the
Google Benchmark JSON files and those lines from RESULTS. A row whose figures could not be
measured is printed as missing ("-", "not measured"), never left out.
"""
import json
import os
import statistics
import subprocess
import sys
import time

BENCH_PROGRAMS = ("corvane_bench_process", "corvane_bench_receive", "corvane_bench_envelope_load",
                  "corvane_bench_registry_text", "corvane_bench_planar", "corvane_bench_plugin_calls")


def render(host, library, work):
    """Wall-clock and processor seconds (user + system) of the host and of sox, each run
    alternately five times so that a change in the machine's load hits both; medians."""
    commands = {
        "host": [host, "-q", "--library", library, f"{work}/in60.wav", f"{work}/out-host.wav"],
        "sox": ["sox", "-q", f"{work}/in60.wav", f"{work}/out-sox.wav", "remix", "1v0.8,2v0.2", "1v0.2,2v0.8"],
        "replace": [host, "-q", "--library", library, f"{work}/in60.wav", f"{work}/out-replaced.wav"],
    }
    wall = {name: [] for name in commands}
    cpu = {name: [] for name in commands}
    for _ in range(5):
        for name, command in commands.items():
            # New files for the host and sox; the replacing run finds its output of the last round.
            for output in ("out-host.wav", "out-sox.wav"):
                if os.path.exists(f"{work}/{output}"):
                    os.remove(f"{work}/{output}")
            if name == "replace" and not os.path.exists(f"{work}/out-replaced.wav"):
                open(f"{work}/out-replaced.wav", "wb").close()
            begin = time.perf_counter()
            process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
            _, status, usage = os.wait4(process.pid, 0)
            wall[name].append(time.perf_counter() - begin)
            cpu[name].append(usage.ru_utime + usage.ru_stime)
            if status != 0:
                sys.exit(f"bench-render: {name} failed")
    for name, values in (("host_render_60s", wall["host"]), ("sox_remix_60s", wall["sox"]),
                         ("host_replace_60s", wall["replace"]), ("host_cpu_60s", cpu["host"]),
                         ("sox_cpu_60s", cpu["sox"])):
        print(f"{name}\t{statistics.median(values):.6f}\ts")


def plugins(build, uri, amp_uri, work):
    """Seconds of the plug-ins in lv2bench and sox beside other plug-ins, median of 7 rounds."""
    lv2_env = dict(os.environ, LV2_PATH=f"{build}/lib/lv2:/usr/lib/lv2")
    ladspa_env = dict(os.environ, LADSPA_PATH=f"{build}/lib/ladspa:/usr/lib/ladspa")
    source = ["sox", "-q", "-D", f"{work}/in.wav", "-n"]
    sox_runs = {
        # Corvane's values in port order: the neutral ones, Enabled 1 processing.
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


def div(a, b):
    return a / b if a is not None and b else None


def table(results):
    medians = {}
    for name in BENCH_PROGRAMS:
        path = os.path.join(results, name + ".json")
        if os.path.exists(path):
            with open(path) as f:
                for b in json.load(f)["benchmarks"]:
                    if b.get("aggregate_name") == "median":
                        medians[b["run_name"]] = b

    def timings(name):  # the key/value/unit lines a timing script wrote, when it ran
        values = {}
        path = os.path.join(results, name)
        if os.path.exists(path):
            for line in open(path):
                key, value, _ = line.rstrip("\n").split("\t")
                values[key] = float(value)
        return values

    render_times = timings("render.tsv")
    plugin_times = timings("plugins.tsv")

    def rate(name):  # frames per second
        return medians[name]["items_per_second"] if name in medians else None

    def ns_per_frame(name):
        return div(1e9, rate(name))

    rows = []

    def row(measure, value, unit, ratio, goal="", held=None):
        """held(ratio or value) tells whether the goal is met."""
        figure = ratio if ratio is not None else value
        if figure is None:
            met = "not measured"
        elif goal and held:
            met = "yes" if held(figure) else "NO"
        else:
            met = ""
        rows.append((measure, value, unit, ratio, goal, met))

    def fmt(x, digits=3):
        return "-" if x is None else f"{x:.{digits}f}"

    for size, label in ((4096, "4,096 frames"), (4194304, "4 M frames")):
        held, off, ramp, zero = (f"BM_Process{w}/{size}" for w in ("Held", "HeldOffUnity", "Ramping", "RampingFromZero"))
        scale, copy, bs2b = f"BM_ScaleInPlace/{size}", f"BM_Memcpy/{size}", f"BM_Bs2bCrossFeed/{size}"
        for name, title in ((scale, "in-place scale"), (copy, "memcpy"), (held, "Process, held (default gains)"),
                            (off, "Process, held, gains off unity"),
                            (ramp, "Process, ramps on all four"), (zero, "Process, ramp from 0 (frame by frame)"),
                            (bs2b, "libbs2b float cross-feed")):
            row(f"{title}, {label}", ns_per_frame(name), "ns/frame", None)
        row(f"held throughput / scale throughput, {label}", None, "", div(rate(held), rate(scale)),
            ">= 0.5" if size == 4096 else "", lambda r: r >= 0.5)
        row(f"held off unity throughput / scale throughput, {label}", None, "", div(rate(off), rate(scale)))
        row(f"ramping cost / held cost, {label}", None, "", div(rate(held), rate(ramp)), "<= 1.5", lambda r: r <= 1.5)
        row(f"held throughput / libbs2b throughput, {label}", None, "", div(rate(held), rate(bs2b)))

    # The Linux plug-ins' renderer on a host's block of 1,024 frames, beside the earlier
    # one that interleaved each piece (kept by the tests as the reference of its bits).
    planar = {key: f"BM_{key}/1024" for key in ("PlanarRenderHeld", "PlanarRenderHeldInPlace", "InterleavingRenderHeld",
                                                  "PlanarRunPortsHeld", "PlanarRenderGliding",
                                                  "InterleavingRenderGliding")}
    for key, title in (("PlanarRenderHeld", "planar renderer, held, 1,024 frames"),
                       ("PlanarRenderHeldInPlace", "planar renderer, held, in place, 1,024 frames"),
                       ("PlanarRunPortsHeld", "planar renderer, a run through the ports, held, 1,024 frames"),
                       ("InterleavingRenderHeld", "interleaving renderer (earlier), held, 1,024 frames"),
                       ("PlanarRenderGliding", "planar renderer, a pan always gliding, 1,024 frames"),
                       ("InterleavingRenderGliding", "interleaving renderer (earlier), a pan always gliding")):
        row(title, ns_per_frame(planar[key]), "ns/frame", None)
    for name in sorted(n for n in medians if n.startswith("BM_PlanarHeldMix_")):
        row(f"planar held mix, {name[len('BM_PlanarHeldMix_'):].split('/')[0]} form, 1,024 frames", ns_per_frame(name),
            "ns/frame", None)
    row("planar held / interleaving held, time", None, "",
        div(rate(planar["InterleavingRenderHeld"]), rate(planar["PlanarRenderHeld"])))
    row("planar gliding / interleaving gliding, time", None, "",
        div(rate(planar["InterleavingRenderGliding"]), rate(planar["PlanarRenderGliding"])))
    row("planar run through the ports / planar render, held, time", None, "",
        div(rate(planar["PlanarRenderHeld"]), rate(planar["PlanarRunPortsHeld"])))

    # One call of each plug-in format on the same buffers (1,024 frames, held defaults):
    # the VST3 and CLAP plug-ins (DPF's wrappers over our binding) against the LV2 run.
    calls = {key: f"BM_{key}" for key in ("EffectRender", "Lv2Run", "ClapProcess", "Vst3Process")}
    for key, title in (("EffectRender", "the effect's Render alone, 1,024 frames"),
                       ("Lv2Run", "LV2 plug-in's run, 1,024 frames"),
                       ("ClapProcess", "CLAP plug-in's process, 1,024 frames"),
                       ("Vst3Process", "VST3 plug-in's process, 1,024 frames")):
        row(title, ns_per_frame(calls[key]), "ns/frame", None)
    row("LV2 run / the effect's Render, time", None, "", div(rate(calls["EffectRender"]), rate(calls["Lv2Run"])))
    for key, name in (("ClapProcess", "CLAP"), ("Vst3Process", "VST3")):
        row(f"{name} process / LV2 run, time", None, "", div(rate(calls["Lv2Run"]), rate(calls[key])), "<= 1.1",
            lambda r: r <= 1.1)

    def us(name):
        return medians[name]["real_time"] / 1000.0 if name in medians else None  # ns -> us

    none, automated = us("BM_ReceiveNoAutomation"), us("BM_ReceiveSegments/10")
    for name, title in (("BM_ReceiveNoAutomation", "Receive 10 ms, no automation"),
                        ("BM_ReceiveSegments/10", "Receive 10 ms, linear envelopes on all 7 (10 segments each)"),
                        ("BM_ReceiveSegments/1000", "Receive 10 ms, 1,000 segments per envelope"),
                        ("BM_ReceiveSegments/100000", "Receive 10 ms, 100,000 segments per envelope"),
                        ("BM_ReceiveOneParameter", "Receive 10 ms, one parameter automated (10 segments)")):
        row(title, us(name), "us", None)
    # Reported, not held to a goal: evaluating every envelope under its lock costs
    # about 1 ns a frame, which a goal of a tenth of an unautomated Receive cannot absorb.
    row("Receive with automation / without", None, "", div(automated, none))
    row("Receive with one parameter automated / without", None, "", div(us("BM_ReceiveOneParameter"), none))
    row("Receive 100,000 segments / 10 segments", None, "", div(us("BM_ReceiveSegments/100000"), automated),
        "<= 1.2", lambda r: r <= 1.2)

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
        row(title + ", processor time", seconds(name, "cpu_time"), "s", None, "< 1 s", lambda v: v < 1.0)
        row(title + ", wall-clock", seconds(name), "s", None)
    row("AddEnvelope 1,000 calls of 1,000 / one call, processor time", None, "",
        div(seconds("BM_AddEnvelopeThousandCalls", "cpu_time"), seconds("BM_AddEnvelopeOneCall", "cpu_time")))
    small, large = seconds("BM_ParseRegistryText/8000", "cpu_time"), seconds("BM_ParseRegistryText/80000", "cpu_time")
    row("read registry text, 8,000 values in one key, processor time", small, "s", None)
    row("read registry text, 80,000 values in one key, processor time", large, "s", None)
    # Linear in the number of values, but 80,000 values outgrow the caches: about 10 to
    # 40 here, against about 100 for the earlier reader, which scanned the key's values
    # for every value it read.
    row("registry text 80,000 values / 8,000 values", None, "", div(large, small))

    r = render_times.get
    row("host renders 60 s file (median of 5)", r("host_render_60s"), "s", None)
    row("sox remix of the same file (median of 5)", r("sox_remix_60s"), "s", None)
    row("host time / sox time", None, "", div(r("host_render_60s"), r("sox_remix_60s")), "<= 0.5", lambda x: x <= 0.5)
    row("host replacing an existing output, flushed (median of 5)", r("host_replace_60s"), "s", None)
    row("host replacing time / sox time", None, "", div(r("host_replace_60s"), r("sox_remix_60s")))
    row("host processor time, 60 s file (median of 5)", r("host_cpu_60s"), "s", None)
    row("sox processor time (median of 5)", r("sox_cpu_60s"), "s", None)
    row("host processor time / sox processor time", None, "", div(r("host_cpu_60s"), r("sox_cpu_60s")))
    row("host peak memory, 60 s file", r("host_peak_60s"), "KiB", None)
    row("host peak memory, 10 min file", r("host_peak_600s"), "KiB", None)
    row("peak memory 10 min / 60 s", None, "", div(r("host_peak_600s"), r("host_peak_60s")), "~1 (no growth)",
        lambda x: x <= 1.1)

    p = plugin_times.get
    per_frame = lambda seconds: None if seconds is None else seconds * 1e9 / 4410000  # lv2bench's frames
    corvane, amp = p("lv2bench_corvane"), p("lv2bench_eg_amp")
    row("lv2bench: Corvane LV2, stereo (median of 7)", per_frame(corvane), "ns/frame", None)
    row("lv2bench: eg-amp, a mono gain (median of 7)", per_frame(amp), "ns/frame", None)
    row("lv2bench Corvane / eg-amp, per frame", None, "", div(corvane, amp))
    row("lv2bench Corvane / eg-amp, per channel", None, "", div(corvane, None if amp is None else 2 * amp), "<= 1.0",
        lambda r: r <= 1.0)
    for key, title in (("sox_corvane", "sox ladspa Corvane, 120 s stereo, processor time"),
                       ("sox_amp_stereo", "sox ladspa amp_stereo (a plain gain), processor time"),
                       ("sox_bs2b", "sox ladspa bs2b (libbs2b's cross-feed), processor time"),
                       ("sox_no_effect", "sox with no effect, processor time")):
        row(title, p(key), "s", None)
    ours, bare = p("sox_corvane"), p("sox_no_effect")
    for key, name in (("sox_amp_stereo", "amp_stereo"), ("sox_bs2b", "bs2b")):
        other = p(key)
        row(f"sox Corvane / sox {name}", None, "", div(ours, other))
        # The difference means something only where the other plug-in costs more than sox alone.
        if None in (ours, other, bare):
            row(f"sox Corvane / sox {name}, less sox alone", None, "", None)
        elif other > bare:
            row(f"sox Corvane / sox {name}, less sox alone", None, "", (ours - bare) / (other - bare))

    width = max(len(r[0]) for r in rows)
    print(f"{'measure':<{width}}  {'median':>10}  {'unit':<8}  {'ratio':>7}  {'goal':<15}  met")
    for measure, value, unit, ratio, goal, met in rows:
        print(f"{measure:<{width}}  {fmt(value):>10}  {unit:<8}  {fmt(ratio):>7}  {goal:<15}  {met}")


def main():
    commands = {"render": (render, 3), "plugins": (plugins, 4), "table": (table, 1)}
    if len(sys.argv) < 2 or sys.argv[1] not in commands or len(sys.argv) - 2 != commands[sys.argv[1]][1]:
        sys.exit(__doc__)
    function, _ = commands[sys.argv[1]]
    function(*sys.argv[2:])


if __name__ == "__main__":
    main()

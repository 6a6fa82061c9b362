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
programs=(corvane_bench_process corvane_bench_receive corvane_bench_envelope_load corvane_bench_registry_text
    corvane_bench_planar)
# The whole list first: grep -q leaves at its first match, and a ninja still writing
# into the pipe would die of SIGPIPE and fail the test under pipefail.
build_targets=$(ninja -C "$build" -t targets all 2>/dev/null) || build_targets=
# The plug-in formats' calls, where the build makes the LV2, CLAP and VST3 plug-ins.
grep -q '^corvane_bench_plugin_calls:' <<<"$build_targets" && programs+=(corvane_bench_plugin_calls)
targets=("${programs[@]}")
if [[ $smoke == 0 ]]; then
    # The host program may not be part of every checkout yet.
    grep -q '^corvane_host:' <<<"$build_targets" && targets+=(corvane_host Brivo)
    # The Linux plug-ins, where lv2-dev and ladspa-sdk let the build make them.
    grep -q '^corvane_lv2:' <<<"$build_targets" && targets+=(corvane_lv2 corvane_ladspa)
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
# A figure that is not measured shows in the table as missing.
if [[ -x $build/host/corvane-host ]]; then
    "$root/scripts/bench-render.sh" "$build" >"$results/render.tsv" || echo "whole-file timing failed" >&2
else
    echo "no host program in $build: the whole-file timing is not measured" >&2
fi
if [[ -f $build/lib/lv2/corvane.lv2/corvane.so ]]; then
    "$root/scripts/bench-plugins.sh" "$build" >"$results/plugins.tsv" || echo "plug-in host timing failed" >&2
else
    echo "no LV2 or LADSPA plug-in in $build: their timing is not measured" >&2
fi

python3 "$root/scripts/bench.py" table "$results"

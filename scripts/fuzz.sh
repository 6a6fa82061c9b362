#!/usr/bin/env bash
# Long fuzz runs. Builds the fuzz targets with AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer in out/fuzz-build (BRIVO_OUT moves it), then runs each for the given time.
#
#   scripts/fuzz.sh                      every target, one hour each
#   scripts/fuzz.sh 600 MediaTypeFuzzer  the named targets, ten minutes each
#
# Each target grows its own corpus in out/fuzz/<target> (seeded from fuzz/corpus/<target>)
# and keeps any crashing input as out/fuzz/<target>-crash-*. To replay one:
#   out/fuzz-build/fuzz/<target> out/fuzz/<target>-crash-<hash>
# Worth adding to fuzz/corpus/<target> afterwards: inputs that reach new code, after
#   <target> -merge=1 fuzz/corpus/<target> out/fuzz/<target>
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${BRIVO_OUT:-$root/out}
build=$out/fuzz-build
seconds=${1:-3600}
shift || true

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIVO_BUILD_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS=-O1 $flags" "-DCMAKE_CXX_FLAGS=-O1 $flags" \
    "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags" >/dev/null

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for source in "$root"/fuzz/*Fuzzer.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build "$build" -j "${BRIVO_JOBS:-2}" --target "${targets[@]}"

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
    mkdir -p "$out/fuzz/$target"
    echo "== $target for $seconds s"
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$out/fuzz/$target-" "$out/fuzz/$target" "$root/fuzz/corpus/$target"
done

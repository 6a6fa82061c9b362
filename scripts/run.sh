#!/usr/bin/env bash
# The main job: sets up, builds the native flavour and shows it at work.
#
#   scripts/run.sh
#
# The build directory is out/native (BRIVO_OUT moves it), shared with scripts/test.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${BRIVO_OUT:-$root/out}
build=$out/native
jobs=${BRIVO_JOBS:-2}

say() { printf '== %s\n' "$*"; }

setup() {
    say "setup: packages"
    "$root/scripts/setup.sh"
}

build_native() {
    say "build: native flavour in $build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
    cmake --build "$build" -j "$jobs"
}

# What the job shows. For now: the native tests, which drive the plug-in's parts directly.
# Once host/ builds its program, this step renders audio files through the plug-in with it.
show() {
    say "show: the native tests"
    ctest --test-dir "$build" -j "$jobs" --output-on-failure
}

setup
build_native
show

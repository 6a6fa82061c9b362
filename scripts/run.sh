#!/usr/bin/env bash
# The main job: sets up, builds the native flavour and renders a demonstration file
# through the plug-in with the host program.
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

# Only what the job builds and runs with: the compiler, CMake, Ninja and libsndfile. The
# test command installs the rest.
setup() {
    say "setup: packages"
    "$root/scripts/setup.sh" run
}

# Without the test programs, which need GoogleTest; the test command's native preset turns
# them on again in the same build directory.
build_native() {
    say "build: native flavour in $build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
        -DBRIVO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$jobs" --target corvane_host corvane_regsvr Brivo
}

# What the job shows: the plug-in registered in a registry of the demo's own, then the
# host loading it by class id and rendering its built-in stereo test signal, with a short
# automation, to a file, and printing its report.
show() {
    local demo=$out/demo
    mkdir -p "$demo"
    export CORVANE_REGISTRY=$demo/registry.txt
    say "show: register $build/plugin/libBrivo.so"
    "$build/platform/corvane-regsvr" /s "$build/plugin/libBrivo.so"
    say "show: render the built-in test signal to $demo/corvane-demo.wav"
    "$build/host/corvane-host" --demo "$demo/corvane-demo.wav"
}

setup
build_native
show

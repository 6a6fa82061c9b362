#!/usr/bin/env bash
# Builds every flavour and runs every test; the command CI runs.
#
#   scripts/test.sh              set up, then run every stage
#   scripts/test.sh win64 ...    set up, then run only the named stages
#
# Each flavour is configured, built and tested by its CMake presets (CMakePresets.json); the
# checks are CTest tests. Build directories are out/<flavour> (BRIVO_OUT moves them); logs go
# to out/logs. Every stage runs even when an earlier one failed; the last line sums them up and
# the exit status is non-zero when anything failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${BRIVO_OUT:-$root/out}
jobs=${BRIVO_JOBS:-2}
logs=$out/logs

# The stages, in the order they run. To add one, write a stage_<name> function below that
# calls note/fail, and list its name here.
# The asan stage compiles everything with clang, which is also the proof that clang builds
# the project; the clang stage repeats that as a plain debug build and is left out of the
# default run to keep it short (scripts/test.sh clang runs it).
all_stages=(native native32 asan tsan fuzz win64 host_parity win32 windows_binaries arm64 release)

summary=()
failures=0

note() { summary+=("$1"); }
fail() { summary+=("$1"); failures=$((failures + 1)); }
say() { printf '== %s\n' "$*"; }

# Runs a command with its output in a log. When it fails, shows the log's error lines (tools
# buffer their output differently, so errors need not be at the end) and the log's last lines.
logged() {
    local log=$logs/$1.log
    shift
    if "$@" >"$log" 2>&1; then
        return 0
    fi
    echo "-- failed: $* (log: $log)"
    echo "-- errors:"
    grep -E -A 8 'CMake Error|error:|FAILED:|undefined reference' "$log" | head -n 80
    echo "-- last lines:"
    tail -n 25 "$log"
    return 1
}

# The targets of a flavour's build preset (none: everything).
preset_targets() {
    python3 -c 'import json, sys
presets = json.load(open(sys.argv[1]))["buildPresets"]
print(" ".join(next(p for p in presets if p["name"] == sys.argv[2]).get("targets", [])))' "$root/CMakePresets.json" "$1"
}

# configure_and_build <flavour> [cmake arguments...]: the flavour's configure and build presets,
# in $out/<flavour>.
configure_and_build() {
    local flavour=$1 targets
    shift
    targets=$(preset_targets "$flavour") || return 1
    say "$flavour: configure and build${targets:+ $targets} in $out/$flavour"
    # shellcheck disable=SC2086 # the target list is split on purpose
    logged "$flavour-configure" cmake -S "$root" --preset "$flavour" -B "$out/$flavour" "$@" &&
        logged "$flavour-build" cmake --build "$out/$flavour" -j "$jobs" ${targets:+--target $targets}
}

# run_tests <flavour> [ctest arguments...]: runs the flavour's test preset; notes
# "<flavour> passed/total" or a failure.
run_tests() {
    local flavour=$1 log=$logs/$1-test.log
    shift
    say "$flavour: run the tests"
    (cd "$root" && ctest --preset "$flavour" --test-dir "$out/$flavour" -j "$jobs" "$@") 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    local line total failed
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [[ -z $line ]]; then
        fail "$flavour no tests ran"
        return
    fi
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    if [[ $status -ne 0 || $failed -ne 0 || $total -eq 0 ]]; then
        fail "$flavour $((total - failed))/$total FAILED"
    else
        note "$flavour $total/$total"
    fi
}

stage_native() {
    if configure_and_build native; then
        run_tests native
    else
        fail "native build FAILED"
    fi
}

# The native code as 32-bit programs with the win32 flavour's arithmetic (SSE2, see
# cmake/toolchains/native32.cmake), every test run under qemu-i386: the data model and the bits of
# what ships, which cannot run here itself. Release, as the Windows flavours build; the
# host program is left out (libsndfile has no 32-bit build here), and so are the
# benchmarks and fuzzers. Programs that tests start are wrapped to run under qemu too.
stage_native32() {
    if configure_and_build native32; then
        run_tests native32
    else
        fail "native32 build FAILED"
    fi
}

# Proves clang compiles everything too. A debug build: it compiles faster and keeps the
# assertions, and the tests are cheap enough to run again in it.
stage_clang() {
    if configure_and_build clang; then
        run_tests clang
    else
        fail "clang build FAILED"
    fi
}

# Sanitizer builds use clang (their presets: -fno-sanitize-recover=all). Every finding stops
# the program with a failure: nothing recovers, and leaks are reported at exit.
sanitizer_options() {
    export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
}

# Every native test under AddressSanitizer and UndefinedBehaviorSanitizer with leak
# checking. The same build carries libFuzzer's coverage instrumentation and the fuzz
# targets, which the fuzz stage runs.
stage_asan() {
    sanitizer_options
    if configure_and_build asan; then
        run_tests asan
    else
        fail "asan build FAILED"
    fi
}

# The concurrency tests (tests/stress: the stress test, the held delivery and the
# object lifecycles) under ThreadSanitizer; only they are built (the tsan build preset's
# targets), and each program runs as a whole.
stage_tsan() {
    sanitizer_options
    local programs program bad=0
    read -r -a programs <<<"$(preset_targets tsan)"
    if configure_and_build tsan; then
        for program in "${programs[@]}"; do
            say "tsan: $program"
            logged "tsan-$program" "$out/tsan/tests/stress/$program" || bad=$((bad + 1))
        done
        if [[ $bad -eq 0 ]]; then note "tsan ${#programs[@]}/${#programs[@]}"; else fail "tsan $bad FAILED"; fi
    else
        fail "tsan build FAILED"
    fi
}

# A bounded run of each fuzz target of the asan build (BRIVO_FUZZ_SECONDS each, 15 by
# default), starting from its seed corpus in fuzz/corpus. New inputs go to out/fuzz, never
# into the repository; a crash input is kept there too. Each fuzzer runs on one core, so
# BRIVO_JOBS of them run side by side. scripts/fuzz.sh runs them for longer.
fuzz_one() {
    local target=$1 seconds=$2 name
    name=$(basename "$target")
    mkdir -p "$out/fuzz/$name"
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$out/fuzz/$name-" "$out/fuzz/$name" "$root/fuzz/corpus/$name" \
        >"$logs/fuzz-$name.log" 2>&1
    echo $? >"$logs/fuzz-$name.status"
}

stage_fuzz() {
    sanitizer_options
    local seconds=${BRIVO_FUZZ_SECONDS:-15} target name bad=0 runs=() executions
    local targets=("$out"/asan/fuzz/*Fuzzer)
    if [[ ! -x ${targets[0]} ]]; then
        fail "fuzz: no fuzz targets (run the asan stage first)"
        return
    fi
    for target in "${targets[@]}"; do
        while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do
            wait -n || true
        done
        say "fuzz: $(basename "$target") for $seconds s"
        rm -f "$logs/fuzz-$(basename "$target").status"
        fuzz_one "$target" "$seconds" &
    done
    wait
    for target in "${targets[@]}"; do
        name=$(basename "$target")
        if [[ $(cat "$logs/fuzz-$name.status" 2>/dev/null) == 0 ]]; then
            executions=$(grep -oE 'Done [0-9]+ runs' "$logs/fuzz-$name.log" | grep -oE '[0-9]+')
            echo "-- $name: ${executions:-?} executions"
            runs+=("$name ${executions:-?}")
        else
            echo "-- failed: $name (log: $logs/fuzz-$name.log)"
            tail -n 25 "$logs/fuzz-$name.log"
            bad=$((bad + 1))
        fi
    done
    local joined
    joined=$(printf '%s, ' "${runs[@]}")
    if [[ $bad -eq 0 ]]; then note "fuzz ${#targets[@]}/${#targets[@]} (${joined%, } runs)"; else fail "fuzz $bad FAILED"; fi
}

# The Windows flavours build as shipped (Release, their presets): without debug information the
# static mingw-w64 binaries compile and link markedly faster, and nothing here reads it.
# Test programs run under Wine through scripts/wine-emulator.sh; Wine failing to start fails the stage.
# The build's Wine prefix, which every test waits for, is made while the build runs; were that
# to fail, the tests' first fixture tries again and says why. The host parity test is left to
# its own stage.
stage_win64() {
    mkdir -p "$out/win64"
    BRIVO_WINEPREFIX=$out/win64/wineprefix "$root/scripts/wine-emulator.sh" --prefix >"$logs/win64-prefix.log" 2>&1 &
    local prefix_job=$!
    if configure_and_build win64 -DBRIVO_NATIVE_BUILD="$out/native"; then
        wait "$prefix_job" || true
        run_tests win64 -LE '^HostParity$'
    else
        wait "$prefix_job" || true
        fail "win64 build FAILED"
    fi
}

# The win64 host under Wine renders the same file to the same samples as the native host
# (tests/host/host_parity_test.sh, the win64 build's HostParity test). Needs the native and
# win64 builds.
stage_host_parity() {
    local log=$logs/host-parity.log frames=
    if [[ ! -x $out/native/host/corvane-host || ! -f $out/win64/host/CorvaneHost.exe ]]; then
        fail "host parity: no hosts (run the native and win64 stages first)"
        return
    fi
    say "host parity: native and win64 hosts render the same file"
    if ctest --test-dir "$out/win64" -L '^HostParity$' --no-tests=error -V >"$log" 2>&1 &&
        grep -q '^100% tests passed' "$log"; then
        frames=$(sed -nE 's/.*same samples: ([0-9]+) frames.*/\1/p' "$log" | head -n 1)
    fi
    if [[ -n $frames ]]; then
        note "host parity $frames frames"
    else
        echo "-- failed (log: $log)"
        tail -n 25 "$log"
        fail "host parity FAILED"
    fi
}

# 32-bit programs cannot run here: the stage builds and links what ships (Brivo.dll,
# BrivoSetup.exe, the host). The test programs, which could not run, are left out to keep the
# run short; BRIVO_WIN32_TESTS=ON builds them too.
stage_win32() {
    if configure_and_build win32 -DBRIVO_BUILD_TESTS="${BRIVO_WIN32_TESTS:-OFF}"; then
        note "win32 built"
    else
        fail "win32 build FAILED"
    fi
}

# The Windows binaries of the win64 and win32 builds: their PE format, the library's exact
# undecorated exports and imports of system libraries only (tests/release, the tests labelled
# WindowsBinaries of each build).
stage_windows_binaries() {
    say "windows binaries: PE formats, exports and imports"
    local flavour checked=0 bad=0
    for flavour in win64 win32; do
        [[ -d $out/$flavour ]] || continue
        checked=$((checked + 1))
        logged "windows-binaries-$flavour" ctest --test-dir "$out/$flavour" -L '^WindowsBinaries$' --no-tests=error \
            --output-on-failure || bad=$((bad + 1))
    done
    if [[ $checked -gt 0 && $bad -eq 0 ]]; then
        note "PE checked"
    elif [[ $checked -eq 0 ]]; then
        fail "PE check FAILED: no Windows builds (run the win64 and win32 stages first)"
    else
        fail "PE check FAILED"
    fi
}

# The Linux package's code for 64-bit ARM, built as it ships (cmake/toolchains/aarch64.cmake, Release) and
# run under qemu-aarch64: the effect's tests, which prove every kernel form the build has
# against the stored law vectors and test the planar renderer the plug-ins share, and the
# LV2 and LADSPA plug-ins loaded and run as their hosts do. Only those programs are built (the
# arm64 build and test presets); the release stage builds the rest of the arm64 package in the
# same build directory.
stage_arm64() {
    if configure_and_build arm64; then
        run_tests arm64
    else
        fail "arm64 build FAILED"
    fi
}

# The release files as a user gets them. scripts/release.sh writes them to out/release/dist
# (it reuses the win32, win64 and arm64 builds and makes a native Release build), and a second
# run must give the same bytes. The Windows binaries in the archives are checked like the
# build's (format, exports, imports) and must carry no debug information; lintian finds no
# error and no warning in the Debian packages; each package is checked and run from an
# unpacked root (tests/release/deb_package_test.sh; the arm64 one under qemu-aarch64, where its
# host renders the same samples as the amd64 one); the win64 archive is installed with its
# BrivoSetup.exe in a fresh Wine prefix and its CorvaneHost.exe renders by class id
# (tests/release/wine_archive_test.sh). Both hosts render the same file to the same samples.
stage_release() {
    local dir=$out/release dist=$out/release/dist version
    rm -rf "$dir" && mkdir -p "$dir"
    say "release: scripts/release.sh into $dist"
    if ! BRIVO_DIST=$dist logged release-build "$root/scripts/release.sh"; then
        fail "release build FAILED"
        return
    fi
    say "release: a second run, whose bytes must be the same"
    if ! BRIVO_DIST=$dir/again logged release-again "$root/scripts/release.sh"; then
        fail "release second run FAILED"
        return
    fi
    # The version the build read from the version block.
    version=$(cat "$out/release-native/packaging/version")

    # The checks of the files are CTest tests of their own project (tests/release/checks).
    say "release: check the release files"
    if ! logged release-checks-configure cmake -S "$root/tests/release/checks" -B "$dir/checks" \
            -DBRIVO_DIST="$dist" -DBRIVO_DIST_AGAIN="$dir/again" -DBRIVO_VERSION="$version" -DBRIVO_OUT="$out"; then
        fail "release checks could not be configured"
        return
    fi
    (cd "$root" && ctest --test-dir "$dir/checks" -j "$jobs" --output-on-failure) 2>&1 | tee "$logs/release-test.log"
    local status=${PIPESTATUS[0]} line total failed
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/release-test.log" | tail -n 1)
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    failed=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    if [[ -z $line || $status -ne 0 || $failed -ne 0 ]]; then
        fail "release $version: checks $((${total:-0} - ${failed:-0}))/${total:-0} FAILED"
    else
        note "release $version: checks $total/$total (files, same bytes twice, Windows binaries, lintian, debs, Wine install)"
    fi
}

stop_wine() {
    if [[ -d $out/win64/wineprefix ]]; then
        BRIVO_WINEPREFIX=$out/win64/wineprefix "$root/scripts/wine-emulator.sh" --stop || true
    fi
}

main() {
    local stages=("$@") stage
    [[ ${#stages[@]} -gt 0 ]] || stages=("${all_stages[@]}")
    for stage in "${stages[@]}"; do
        declare -F "stage_$stage" >/dev/null || { echo "unknown stage '$stage' (stages: ${all_stages[*]})" >&2; exit 2; }
    done

    say "setup: packages"
    "$root/scripts/setup.sh" || { echo "SUMMARY: setup FAILED: FAIL"; exit 1; }

    mkdir -p "$logs"
    trap stop_wine EXIT
    local started=$SECONDS
    local stage_started
    for stage in "${stages[@]}"; do
        stage_started=$SECONDS
        "stage_$stage"
        say "$stage: done in $((SECONDS - stage_started)) s"
    done

    local verdict=PASS
    [[ $failures -eq 0 ]] || verdict=FAIL
    local joined
    joined=$(printf '%s, ' "${summary[@]}")
    echo "SUMMARY: ${joined%, } ($((SECONDS - started)) s): $verdict"
    [[ $failures -eq 0 ]]
}

main "$@"

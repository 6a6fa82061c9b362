#!/usr/bin/env bash
# Builds every flavour and runs every test; the command CI runs.
#
#   scripts/test.sh              set up, then run every stage
#   scripts/test.sh win64 ...    set up, then run only the named stages
#
# Build directories are out/<flavour> (BRIVO_OUT moves them); logs go to out/logs. Every stage
# runs even when an earlier one failed; the last line sums them up and the exit status is
# non-zero when anything failed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${BRIVO_OUT:-$root/out}
jobs=${BRIVO_JOBS:-2}
logs=$out/logs

# The stages, in the order they run. To add one, write a stage_<name> function below that
# calls note/fail, and list its name here.
all_stages=(native clang win64 win32 windows_binaries)

# Exports every Windows library must have, undecorated (no @N on 32-bit), checked when it is built.
declare -A required_exports=(
    [Brivo.dll]="DllGetClassObject DllCanUnloadNow DllRegisterServer DllUnregisterServer"
)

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

# configure_and_build <flavour> [cmake arguments...]
configure_and_build() {
    local flavour=$1
    shift
    say "$flavour: configure and build in $out/$flavour"
    logged "$flavour-configure" cmake -S "$root" -B "$out/$flavour" -G Ninja "$@" &&
        logged "$flavour-build" cmake --build "$out/$flavour" -j "$jobs"
}

# run_tests <flavour>: runs CTest; notes "<flavour> passed/total" or a failure.
run_tests() {
    local flavour=$1 log=$logs/$1-test.log
    say "$flavour: run the tests"
    ctest --test-dir "$out/$flavour" -j "$jobs" --output-on-failure 2>&1 | tee "$log"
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
    if configure_and_build native -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++; then
        run_tests native
    else
        fail "native build FAILED"
    fi
}

# Proves clang compiles everything too. A debug build: it compiles faster and keeps the
# assertions, and the tests are cheap enough to run again in it.
stage_clang() {
    if configure_and_build clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug; then
        run_tests clang
    else
        fail "clang build FAILED"
    fi
}

# Test programs run under Wine through scripts/wine-emulator.sh; Wine failing to start fails the stage.
stage_win64() {
    if configure_and_build win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"; then
        run_tests win64
    else
        fail "win64 build FAILED"
    fi
}

# 32-bit programs cannot run here: the stage builds everything, test programs included.
stage_win32() {
    if configure_and_build win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w32.cmake"; then
        note "win32 built"
    else
        fail "win32 build FAILED"
    fi
}

# Windows binaries of this build: the .exe and .dll files outside CMake's and Wine's own folders.
windows_binaries() {
    find "$out/$1" \( -path "$out/$1/CMakeFiles" -o -path "$out/$1/wineprefix" \) -prune -o \
        -type f \( -name '*.exe' -o -name '*.dll' \) -print
}

# check_pe <flavour> <objdump> <magic text>: every binary must carry the flavour's PE magic.
check_pe() {
    local flavour=$1 objdump=$2 magic=$3 binary count=0 bad=0
    [[ -d $out/$flavour ]] || return 0
    while IFS= read -r binary; do
        count=$((count + 1))
        if ! "$objdump" -p "$binary" | grep -E '^Magic' | grep -qF "($magic)"; then
            echo "-- $binary is not $magic"
            bad=$((bad + 1))
        fi
    done < <(windows_binaries "$flavour")
    if [[ $count -eq 0 ]]; then
        echo "-- no Windows binaries in $out/$flavour"
        return 1
    fi
    echo "-- $flavour: $count binaries are $magic"
    [[ $bad -eq 0 ]]
}

# check_exports <flavour> <objdump>: libraries named in required_exports export their names undecorated.
check_exports() {
    local flavour=$1 objdump=$2 library path name bad=0
    for library in "${!required_exports[@]}"; do
        path=$(windows_binaries "$flavour" | grep -F "/$library" | head -n 1)
        [[ -n $path ]] || continue
        local table
        table=$("$objdump" -p "$path")
        for name in ${required_exports[$library]}; do
            if ! grep -qE "^[[:space:]]*\[[[:space:]]*[0-9]+\] $name\$" <<<"$table"; then
                echo "-- $path does not export $name undecorated"
                bad=$((bad + 1))
            fi
        done
        [[ $bad -ne 0 ]] || echo "-- $flavour: $library exports ${required_exports[$library]}"
    done
    [[ $bad -eq 0 ]]
}

stage_windows_binaries() {
    say "windows binaries: PE formats and exports"
    if check_pe win64 x86_64-w64-mingw32-objdump PE32+ && check_pe win32 i686-w64-mingw32-objdump PE32 &&
        check_exports win64 x86_64-w64-mingw32-objdump && check_exports win32 i686-w64-mingw32-objdump; then
        note "PE checked"
    else
        fail "PE check FAILED"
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

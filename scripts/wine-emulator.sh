#!/usr/bin/env bash
# Runs programs of the win64 flavour under Wine: CTest's cross-compiling emulator, also usable by hand.
#
#   wine-emulator.sh <program.exe> [args...]   run a program (making the prefix and starting Wine first if needed)
#   wine-emulator.sh --start                   make the prefix and start Wine's server and system services
#   wine-emulator.sh --stop                    stop the server and every program still running in the prefix
#
# Each build directory owns its prefix: <build>/wineprefix, where <build> is the nearest directory
# above the current one holding a CMakeCache.txt, unless BRIVO_WINEPREFIX names another.
#
# Wine's server and system services outlive the program that starts them. If they inherited a test's
# output pipe, CTest would wait for them (seconds per test, or until the timeout). So they are started
# once, under a file lock, with every output on /dev/null and without the lock's descriptor; programs
# then run against the server already running and leave nothing behind. Failing to start Wine is a
# failure of the run, never a silent skip.
set -euo pipefail

die() {
    echo "wine-emulator: $*" >&2
    exit 1
}

find_wine() {
    local candidate
    for candidate in "${BRIVO_WINE:-}" /usr/lib/wine/wine64 /usr/lib64/wine/wine64 "$(command -v wine64 || true)"; do
        if [[ -n $candidate && -x $candidate ]]; then
            wine=$candidate
            wineserver=$(dirname "$candidate")/wineserver
            [[ -x $wineserver ]] || wineserver=$(command -v wineserver || true)
            [[ -n $wineserver ]] || die "found $wine but no wineserver beside it or on PATH"
            return
        fi
    done
    die "64-bit Wine is not installed (no /usr/lib/wine/wine64): run scripts/setup.sh"
}

find_prefix() {
    if [[ -n ${BRIVO_WINEPREFIX:-} ]]; then
        prefix=$BRIVO_WINEPREFIX
        return
    fi
    local dir=$PWD
    while [[ $dir != / ]]; do
        if [[ -f $dir/CMakeCache.txt ]]; then
            prefix=$dir/wineprefix
            return
        fi
        dir=$(dirname "$dir")
    done
    die "not inside a build directory: run from one, or set BRIVO_WINEPREFIX"
}

# Makes (or completes) the prefix. The marker is written only once wineboot has finished, so a
# creation cut short is simply done again; an existing prefix is updated in place, never deleted.
make_prefix() {
    local log=$prefix.log
    mkdir -p "$prefix"
    if ! "$wine" wineboot --init </dev/null >"$log" 2>&1 {lock}>&-; then
        die "could not create the Wine prefix $prefix (log: $log)"
    fi
    "$wineserver" -w {lock}>&- || true
    touch "$prefix/.brivo-ready"
}

# Starts a lingering server and, when it is new, the system services, detached from our outputs.
# The server outlives each program, so the services start only once; it stops by itself (with
# the services) once no program has used it for BRIVO_WINE_LINGER seconds, so that a program
# run by hand leaves nothing running for long. CTest stops it at once after the last test.
start_wine() {
    [[ -f $prefix/.brivo-ready ]] || make_prefix
    local status=0
    "$wineserver" -p"${BRIVO_WINE_LINGER:-600}" </dev/null >/dev/null 2>&1 {lock}>&- || status=$?
    case $status in
        0)  # A new server: let wineboot bring up the services now, not inside the first test.
            if ! "$wine" wineboot </dev/null >/dev/null 2>&1 {lock}>&-; then
                die "Wine's system services did not start in $prefix"
            fi ;;
        2)  ;; # The prefix's server is already running.
        *)  die "wineserver could not start for $prefix (exit $status)" ;;
    esac
}

stop_wine() {
    [[ -d $prefix ]] || return 0
    "$wineserver" -k </dev/null >/dev/null 2>&1 {lock}>&- || true # exits 1 when no server runs
}

with_lock() {
    { mkdir -p "$(dirname "$prefix")" && touch "$prefix.lock"; } 2>/dev/null ||
        die "cannot write the lock file $prefix.lock"
    exec {lock}>"$prefix.lock"
    flock "$lock"
    "$@"
    exec {lock}>&-
}

[[ $# -ge 1 ]] || die "usage: wine-emulator.sh <program.exe> [args...] | --start | --stop"

find_wine
find_prefix
export WINEPREFIX=$prefix
export WINEDEBUG=-all

case $1 in
    --start) with_lock start_wine ;;
    --stop)  with_lock stop_wine ;;
    *)
        [[ -f $1 ]] || die "no such program: $1"
        with_lock start_wine
        status=0
        "$wine" "$@" || status=$?
        if [[ $status -eq 53 ]]; then
            # Wine's status for a DLL it could not find; it says nothing about it under WINEDEBUG=-all.
            echo "wine-emulator: $1 could not be loaded (exit 53): a DLL it needs is missing" >&2
        fi
        exit "$status" ;;
esac

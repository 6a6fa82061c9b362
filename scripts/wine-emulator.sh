#!/usr/bin/env bash
# Runs programs of the win64 flavour under Wine: CTest's cross-compiling emulator, also usable by hand.
#
#   wine-emulator.sh <program.exe> [args...]   run a program (making the prefix and starting Wine first if needed)
#   wine-emulator.sh --prefix                  only make the prefix (when missing), leaving nothing running
#   wine-emulator.sh --start                   make the prefix and start Wine's server, display and system services
#   wine-emulator.sh --display                 the same, then print the X display the programs show their windows on
#   wine-emulator.sh --stop                    stop the server, every program still running in the prefix, and the display
#
# Each build directory owns one prefix, which every Wine test of the build shares: <build>/wineprefix,
# where <build> is the nearest directory above the current one holding a CMakeCache.txt, unless
# BRIVO_WINEPREFIX names another.
#
# Every program of a running server shows its windows on one virtual X display (Xvfb) that starts
# with the server and stops with it; <prefix>.display records it. One display for all: Wine's desktop
# takes the display of the program that starts it, and the other programs of the server must reach
# the same one. The prefix is made with the X11 driver's Managed=N, so that windows need no window
# manager: they show and close at once and take key presses directly. A DISPLAY of the caller is
# never used, so no test window opens on a user's screen.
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

# Every program of a test run goes through this script, so it starts as few processes of its
# own as it can: the look-ups below use the shell's builtins.
find_wine() {
    local candidate
    for candidate in "${BRIVO_WINE:-}" /usr/lib/wine/wine64 /usr/lib64/wine/wine64 wine64; do
        [[ $candidate == */* ]] || candidate=$(type -P "$candidate") || true
        if [[ -n $candidate && -x $candidate ]]; then
            wine=$candidate
            wineserver=${candidate%/*}/wineserver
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
        dir=${dir%/*}
        dir=${dir:-/}
    done
    die "not inside a build directory: run from one, or set BRIVO_WINEPREFIX"
}

# Makes (or completes) the prefix, without a display. Each marker is written only once its step
# has finished, so a creation cut short is simply done again; an existing prefix is updated in
# place, never deleted (a prefix made before windows were unmanaged only gets the setting).
make_prefix() {
    local log=$prefix.log
    mkdir -p "$prefix"
    if [[ ! -f $prefix/.brivo-ready ]]; then
        if ! "$wine" wineboot --init </dev/null >"$log" 2>&1 {lock}>&-; then
            die "could not create the Wine prefix $prefix (log: $log)"
        fi
        touch "$prefix/.brivo-ready"
    fi
    if ! "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
            </dev/null >>"$log" 2>&1 {lock}>&-; then
        die "could not set the X11 driver's Managed=N in $prefix (log: $log)"
    fi
    "$wineserver" -w {lock}>&- || true
    touch "$prefix/.brivo-unmanaged"
}

# The display recorded for the prefix, when its Xvfb still runs: sets display and xvfb_pid.
recorded_display() {
    local number pid
    [[ -f $prefix.display ]] || return 1
    read -r number pid <"$prefix.display" || return 1
    [[ -n $number && -n $pid && -r /proc/$pid/comm ]] || return 1
    [[ $(<"/proc/$pid/comm") == Xvfb ]] 2>/dev/null || return 1
    display=:$number xvfb_pid=$pid
}

# Nothing waits for Xvfb to end (it takes a second): a new one takes another display number.
stop_display() {
    if recorded_display; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    rm -f "$prefix.display"
}

# Starts a new Xvfb (it picks a free display number and writes it once it accepts connections)
# and records it. A watcher, detached like the server, stops it when the server ends.
start_display() {
    stop_display
    local number_file=$prefix.display-number
    rm -f "$number_file"
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" \
        </dev/null >/dev/null 2>&1 {lock}>&- &
    xvfb_pid=$!
    for _ in $(seq 200); do
        [[ -s $number_file ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || die "Xvfb did not start"
        sleep 0.05
    done
    [[ -s $number_file ]] || { kill "$xvfb_pid" 2>/dev/null; die "Xvfb gave no display number"; }
    display=:$(tr -d '[:space:]' <"$number_file")
    rm -f "$number_file"
    echo "${display#:} $xvfb_pid" >"$prefix.display"
    setsid bash -c '"$1" -w; kill "$2" 2>/dev/null' watcher "$wineserver" "$xvfb_pid" \
        </dev/null >/dev/null 2>&1 {lock}>&- &
}

# Starts a lingering server and, when it is new, the system services, detached from our outputs.
# The server outlives each program, so the services start only once; it stops by itself (with
# the services) once no program has used it for BRIVO_WINE_LINGER seconds, so that a program
# run by hand leaves nothing running for long. CTest stops it at once after the last test.
ensure_prefix() {
    [[ -f $prefix/.brivo-ready && -f $prefix/.brivo-unmanaged ]] || make_prefix
}

start_wine() {
    ensure_prefix
    local status=0
    "$wineserver" -p"${BRIVO_WINE_LINGER:-600}" </dev/null >/dev/null 2>&1 {lock}>&- || status=$?
    if [[ $status -eq 2 ]] && ! recorded_display; then
        # A server running without its display (started by hand, or the display died): its
        # desktop cannot show windows, so it is replaced by one with a display.
        stop_wine
        status=0
        "$wineserver" -p"${BRIVO_WINE_LINGER:-600}" </dev/null >/dev/null 2>&1 {lock}>&- || status=$?
    fi
    case $status in
        0)  # A new server: a new display, and let wineboot bring up the services now, not
            # inside the first test.
            start_display
            if ! DISPLAY=$display "$wine" wineboot </dev/null >/dev/null 2>&1 {lock}>&-; then
                die "Wine's system services did not start in $prefix"
            fi ;;
        2)  ;; # The prefix's server is already running, with its display.
        *)  die "wineserver could not start for $prefix (exit $status)" ;;
    esac
    export DISPLAY=$display
}

stop_wine() {
    [[ -d $prefix ]] || return 0
    "$wineserver" -k </dev/null >/dev/null 2>&1 {lock}>&- || true # exits 1 when no server runs
    "$wineserver" -w </dev/null >/dev/null 2>&1 {lock}>&- || true
    stop_display
}

with_lock() {
    [[ -d ${prefix%/*} ]] || mkdir -p "${prefix%/*}" || die "cannot make the folder of $prefix"
    exec {lock}>>"$prefix.lock" || die "cannot write the lock file $prefix.lock"
    flock "$lock"
    "$@"
    exec {lock}>&-
}

[[ $# -ge 1 ]] || die "usage: wine-emulator.sh <program.exe> [args...] | --prefix | --start | --display | --stop"

find_wine
find_prefix
export WINEPREFIX=$prefix
export WINEDEBUG=-all
unset DISPLAY
command -v Xvfb >/dev/null || die "Xvfb is not installed: run scripts/setup.sh"
display= xvfb_pid=

case $1 in
    --prefix) with_lock ensure_prefix ;;
    --start) with_lock start_wine ;;
    --display)
        with_lock start_wine
        echo "$DISPLAY" ;;
    --stop)  with_lock stop_wine ;;
    *)
        [[ -f $1 ]] || die "no such program: $1"
        with_lock start_wine
        status=0
        if [[ -t 2 ]]; then
            "$wine" "$@" || status=$?
        else
            # Wine's desktop process (explorer) closes a second after the last program of the
            # server ends, and the next program that needs a window starts it again, handing it
            # its own standard error. Were that CTest's pipe, CTest would wait for the desktop to
            # close, which may be the end of the whole run. So the program writes its errors to
            # a file, passed on once it has ended (after its output, rather than among it).
            errors=$(mktemp "${TMPDIR:-/tmp}/wine-emulator.XXXXXX")
            trap 'cat "$errors" >&2; rm -f "$errors"' EXIT
            trap 'exit 143' TERM INT HUP
            "$wine" "$@" 2>"$errors" || status=$?
        fi
        if [[ $status -eq 53 ]]; then
            # Wine's status for a DLL it could not find; it says nothing about it under WINEDEBUG=-all.
            echo "wine-emulator: $1 could not be loaded (exit 53): a DLL it needs is missing" >&2
        fi
        exit "$status" ;;
esac

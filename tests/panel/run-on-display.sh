#!/usr/bin/env bash
# Runs a Windows test program under Wine on a virtual X display of its own.
#
#   run-on-display.sh <wine-emulator.sh> <prefix> <program.exe> [args...]
#
# Starts Xvfb (which picks a free display number), starts Wine's server and services in
# <prefix> on that display, tells Wine's X11 driver not to leave windows to a window
# manager (there is none: unmanaged windows close at once and get keys directly), runs
# the program, and stops Wine and Xvfb again whatever the program's result.
set -euo pipefail

[[ $# -ge 3 ]] || { echo "usage: run-on-display.sh <wine-emulator.sh> <prefix> <program.exe> [args...]" >&2; exit 2; }
emulator=$1
export BRIVO_WINEPREFIX=$2
shift 2

command -v Xvfb >/dev/null || { echo "run-on-display: Xvfb is not installed (run scripts/setup.sh)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    "$emulator" --stop >/dev/null 2>&1 || true
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the display number it chose once it accepts connections.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "run-on-display: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[[ -s $work/display ]] || { echo "run-on-display: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=:$(tr -d '[:space:]' <"$work/display")

"$emulator" --start
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[[ -x $wine ]] || wine=/usr/lib/wine/wine64
WINEPREFIX=$BRIVO_WINEPREFIX WINEDEBUG=-all "$wine" reg add 'HKCU\Software\Wine\X11 Driver' \
    /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1

"$emulator" "$@"

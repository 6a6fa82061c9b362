#!/usr/bin/env bash
# Installs with the Windows BrivoSetup.exe in a fresh Wine prefix under a virtual
# X display, answering its message boxes with key presses, and checks that the
# library was copied into "C:\Halvex Audio" and registered by the system's
# registration tool. A second run answers Cancel to the overwrite question and
# checks that the installed library is left alone. Two more runs fail on purpose
# (a library the registration tool refuses, a file where the install folder goes)
# and must say so in a message box and end with exit code 1.
#
#   wine_install_test.sh <BrivoSetup.exe> <Brivo.dll> <wine-emulator.sh>
set -euo pipefail

setup_exe=$(realpath "$1")
library=$(realpath "$2")
emulator=$(realpath "$3")
caption="Halvex Audio - Corvane Setup"
filter_key='HKCR\CLSID\{D279BAC6-EC61-4130-ABA4-23D774846F60}'

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (run scripts/setup.sh)"
done

work=$(mktemp -d /tmp/brivo-wine-install.XXXXXX)
xvfb_pid=
cleanup() {
    BRIVO_WINEPREFIX=$work/prefix "$emulator" --stop || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own; Xvfb writes the number it chose once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

export BRIVO_WINEPREFIX=$work/prefix WINEPREFIX=$work/prefix WINEDEBUG=-all
"$emulator" --start
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64)
# Without a window manager, unmanaged windows take the keyboard focus themselves.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null

mkdir "$work/dist"
cp "$setup_exe" "$work/dist/BrivoSetup.exe"
cp "$library" "$work/dist/Brivo.dll"
installed="$work/prefix/drive_c/Halvex Audio/Brivo.dll"

# Waits for a new message box with the caption (not the one answered last), then presses the key.
last_window=
answer() {
    local title=$1 key=$2 window=
    for _ in $(seq 300); do
        window=$(xdotool search --name "^${title}\$" 2>/dev/null | grep -vx "${last_window:-none}" | head -n1 || true)
        [[ -n $window ]] && break
        kill -0 "$setup_pid" 2>/dev/null || fail "BrivoSetup ended before showing \"$title\""
        sleep 0.2
    done
    [[ -n $window ]] || fail "no message box \"$title\" appeared"
    sleep 0.3  # let the box take the focus
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool key "$key"
    last_window=$window
}

run_setup() {
    (cd "$work/dist" && exec "$wine" BrivoSetup.exe) &
    setup_pid=$!
}

finish_setup() {
    local expected=${1:-0} status=0
    wait "$setup_pid" || status=$?
    [[ $status -eq $expected ]] || fail "BrivoSetup exited with $status instead of $expected"
}

# Fresh machine: the location question, then the completion message.
run_setup
answer "$caption" Return
answer "Setup Complete" Return
finish_setup
cmp -s "$library" "$installed" || fail "C:\\Halvex Audio\\Brivo.dll is missing or differs from the library"

# The registration tool runs on its own; wait for the class key it writes.
registered=
for _ in $(seq 150); do
    if "$wine" reg query "$filter_key" >/dev/null 2>&1; then
        registered=yes
        break
    fi
    sleep 0.2
done
[[ -n $registered ]] || fail "reg query finds no $filter_key after registration"
echo "installed and registered: $("$wine" reg query "$filter_key" | tr -d '\r' | grep -m1 -i corvane || true)"

# Already installed: OK to the location question, Cancel to the overwrite question.
printf 'changed' >>"$work/dist/Brivo.dll"
run_setup
answer "$caption" Return
answer "$caption" Escape
finish_setup
cmp -s "$library" "$installed" || fail "Cancel to the overwrite question changed the installed library"
echo "overwrite question cancelled: installed library untouched"

# A library the registration tool cannot load: copied over the installed one after OK,
# then the tool's failure is reported in a box of its own, not as "Setup Complete".
printf 'not a library' >"$work/dist/Brivo.dll"
run_setup
answer "$caption" Return
answer "$caption" Return
answer "$caption" Return
finish_setup 1
xdotool search --name '^Setup Complete$' >/dev/null 2>&1 && fail "a failed registration was reported as complete"
echo "failed registration: reported, exit code 1"

# A file where the install folder goes: the folder step fails and says so.
mv "$work/prefix/drive_c/Halvex Audio" "$work/prefix/drive_c/Halvex Audio.moved"
printf 'in the way' >"$work/prefix/drive_c/Halvex Audio"
cp "$library" "$work/dist/Brivo.dll"
run_setup
answer "$caption" Return
answer "$caption" Return
finish_setup 1
[[ -f "$work/prefix/drive_c/Halvex Audio" ]] || fail "the file in the way was touched"
echo "install folder taken by a file: reported, exit code 1"
echo "1 passed, 0 failed"

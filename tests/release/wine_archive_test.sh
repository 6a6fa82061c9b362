#!/usr/bin/env bash
# Installs the win64 release archive as a user would, in a fresh Wine prefix on a virtual X
# display: unpacks it into a folder, runs its BrivoSetup.exe there answering the message boxes
# with key presses, and checks that the library was copied into "C:\Halvex Audio" and
# registered. Then the archive's CorvaneHost.exe, which knows only the filter's class id, renders
# a WAV file through the installed plug-in with its default settings (the unpacked Brivo.dll is
# deleted first, so only the installed one can be found).
#
#   wine_archive_test.sh <Corvane-<version>-win64.zip> <wine-emulator.sh> <input.wav> <output.wav>
set -euo pipefail

[[ $# -eq 4 ]] || { echo "usage: wine_archive_test.sh <archive.zip> <wine-emulator.sh> <input.wav> <output.wav>" >&2; exit 2; }
archive=$(realpath "$1")
emulator=$(realpath "$2")
input=$(realpath "$3")
output=$4
caption="Halvex Audio - Corvane Setup"
filter_key='HKCR\CLSID\{D279BAC6-EC61-4130-ABA4-23D774846F60}\InprocServer32'

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in Xvfb xdotool unzip; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (run scripts/setup.sh)"
done

work=$(mktemp -d /tmp/corvane-wine-release.XXXXXX)
xvfb_pid=
setup_pid=
cleanup() {
    BRIVO_WINEPREFIX=$work/prefix "$emulator" --stop >/dev/null 2>&1 || true
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own; Xvfb writes the number it chose once it accepts connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb gave no display"
DISPLAY=:$(tr -d '[:space:]' <"$work/display")
export DISPLAY

# A fresh prefix, as on a machine that never saw the plug-in.
export BRIVO_WINEPREFIX=$work/prefix WINEPREFIX=$work/prefix WINEDEBUG=-all
"$emulator" --start
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64)
# Without a window manager, unmanaged windows take the keyboard focus themselves.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

folder=$work/prefix/drive_c/users/Public/Downloads/Corvane
mkdir -p "$folder"
unzip -q "$archive" -d "$folder" || fail "unzip $archive failed"
for file in BrivoSetup.exe Brivo.dll CorvaneHost.exe README.txt Corvane.clap Corvane.vst3/Contents/x86_64-win/Corvane.vst3; do
    [[ -f $folder/$file ]] || fail "the archive holds no $file"
done

# shellcheck source=../support/message-box.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/message-box.sh"

# The location question, then the completion message.
(cd "$folder" && exec "$wine" BrivoSetup.exe) &
setup_pid=$!
answer "$caption" Return
answer "Setup Complete" Return
status=0
wait "$setup_pid" || status=$?
[[ $status -eq 0 ]] || fail "BrivoSetup exited with $status"
installed="$work/prefix/drive_c/Halvex Audio/Brivo.dll"
cmp -s "$folder/Brivo.dll" "$installed" || fail "C:\\Halvex Audio\\Brivo.dll is missing or differs from the archive's"

# The registration tool runs on its own; wait for the class key it writes.
server=
for _ in $(seq 150); do
    server=$("$wine" reg query "$filter_key" /ve 2>/dev/null | tr -d '\r' | sed -nE 's/.*REG_SZ[[:space:]]+//p' || true)
    [[ -n $server ]] && break
    sleep 0.2
done
[[ ${server,,} == 'c:\halvex audio\brivo.dll' ]] || fail "the filter's server is \"$server\", not c:\\Halvex Audio\\Brivo.dll"
echo "installed and registered: $server"

# Only the installed library is left to load.
rm "$folder/Brivo.dll"
cp "$input" "$work/prefix/drive_c/users/Public/in.wav"
(cd "$folder" && "$emulator" CorvaneHost.exe --quiet 'C:\users\Public\in.wav' 'C:\users\Public\out.wav') ||
    fail "CorvaneHost.exe failed"
cp "$work/prefix/drive_c/users/Public/out.wav" "$output" || fail "CorvaneHost.exe wrote no out.wav"
echo "CorvaneHost.exe rendered $(basename "$input") by class id"
echo "the archive passed"

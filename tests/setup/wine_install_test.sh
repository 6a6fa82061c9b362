#!/usr/bin/env bash
# Installs with the Windows BrivoSetup.exe in the build's Wine prefix, on its virtual X
# display, answering its message boxes with key presses, and checks that the library was
# copied into "C:\Halvex Audio" and registered by the system's registration tool. A second
# run answers Cancel to the overwrite question and checks that the installed library is
# left alone. Three more runs fail on purpose (a library the registration tool refuses, a
# file where the install folder goes, no library beside the installer) and must say so in a
# message box and end with exit code 1; the last must create no install folder.
#
#   wine_install_test.sh <BrivoSetup.exe> <Brivo.dll> <wine-emulator.sh>
#
# The prefix is BRIVO_WINEPREFIX (CTest sets it to the build's), shared with the other Wine
# tests: the test starts from a prefix without the install folder and the registration, and
# leaves it so, whatever its result.
set -euo pipefail

setup_exe=$(realpath "$1")
library=$(realpath "$2")
emulator=$(realpath "$3")
prefix=${BRIVO_WINEPREFIX:?set BRIVO_WINEPREFIX to the Wine prefix to use}
caption="Halvex Audio - Corvane Setup"
filter_key='HKCR\CLSID\{D279BAC6-EC61-4130-ABA4-23D774846F60}'

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v xdotool >/dev/null || fail "xdotool is not installed (run scripts/setup.sh)"

# Wine's server and the display it shows windows on; xdotool works on the same display.
export DISPLAY
DISPLAY=$("$emulator" --display) || fail "Wine did not start"
system32=$prefix/drive_c/windows/system32
install_folder="$prefix/drive_c/Halvex Audio"
# Wine maps drive Z: to the root of the file system.
library_windows="Z:${library//\//\\}"

reg() {
    "$emulator" "$system32/reg.exe" "$@"
}

# Removes what an installation leaves in the prefix: the install folder (or what stands in
# its place) and the registration, undone by the system's tool with this build's library.
reset_prefix() {
    rm -rf "$install_folder" "$install_folder.moved"
    "$emulator" "$system32/regsvr32.exe" /u /s "$library_windows" >/dev/null 2>&1 || true
    if reg query "$filter_key" >/dev/null 2>&1; then
        echo "FAIL: $filter_key is still registered after unregistering" >&2
        return 1
    fi
}

work=$(mktemp -d /tmp/brivo-wine-install.XXXXXX)
setup_pid=
cleanup() {
    local status=$?
    # A setup left waiting on a message box by a failed check.
    if [[ -n $setup_pid ]] && kill -0 "$setup_pid" 2>/dev/null; then
        "$emulator" "$system32/taskkill.exe" /f /im BrivoSetup.exe >/dev/null 2>&1 || true
        wait "$setup_pid" 2>/dev/null || true
    fi
    reset_prefix || status=1
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
reset_prefix

mkdir "$work/dist"
cp "$setup_exe" "$work/dist/BrivoSetup.exe"
cp "$library" "$work/dist/Brivo.dll"
installed="$install_folder/Brivo.dll"

# shellcheck source=../support/message-box.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/message-box.sh"

run_setup() {
    (cd "$work/dist" && exec "$emulator" BrivoSetup.exe) &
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
    if reg query "$filter_key" >/dev/null 2>&1; then
        registered=yes
        break
    fi
    sleep 0.2
done
[[ -n $registered ]] || fail "reg query finds no $filter_key after registration"
echo "installed and registered: $(reg query "$filter_key" | tr -d '\r' | grep -m1 -i corvane || true)"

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
mv "$install_folder" "$install_folder.moved"
printf 'in the way' >"$install_folder"
cp "$library" "$work/dist/Brivo.dll"
run_setup
answer "$caption" Return
answer "$caption" Return
finish_setup 1
[[ -f $install_folder ]] || fail "the file in the way was touched"
echo "install folder taken by a file: reported, exit code 1"

# No library beside the installer: said after the location question, before anything is
# created, so no empty install folder is left behind.
rm -f "$install_folder" "$work/dist/Brivo.dll"
run_setup
answer "$caption" Return
answer "$caption" Return
finish_setup 1
[[ ! -e $install_folder ]] || fail "an install folder was left behind although there was no library to install"
echo "no library beside the installer: reported, exit code 1, nothing created"
echo "1 passed, 0 failed"

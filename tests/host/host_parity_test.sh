#!/usr/bin/env bash
# The Windows host under Wine renders the same file to the same samples as the native host,
# each loading its own plug-in library from its path, with the same settings and automation.
#
#   host_parity_test.sh <native corvane-host> <native libBrivo.so> <wine-emulator.sh> \
#                       <CorvaneHost.exe> <Brivo.dll> <work folder>
#
# Exits 77 (skipped) when the native build is not there.
set -euo pipefail

[[ $# -eq 6 ]] || { echo "usage: host_parity_test.sh <native host> <native library> <wine-emulator.sh> <CorvaneHost.exe> <Brivo.dll> <work folder>" >&2; exit 2; }
native_host=$1 native_library=$2 emulator=$3 windows_host=$4 windows_library=$5 work=$6
support=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../support

if [[ ! -x $native_host || ! -f $native_library ]]; then
    echo "no native host at $native_host: build the native flavour first" >&2
    exit 77
fi

rm -rf "$work" && mkdir -p "$work"
"$support/test-signal.sh" "$work/in.wav"
printf 'PanL 0.5 2.5 10 40 linear\nGainR 1 2 10 15 square\n' >"$work/moves.txt"
"$native_host" --library "$native_library" --automation "$work/moves.txt" --set PanR=35 "$work/in.wav" "$work/native.wav"
# The Windows programs get paths relative to the work folder, which Wine maps onto its drive Z:.
(cd "$work" && "$emulator" "$(realpath --relative-to=. "$windows_host")" \
    --library "$(realpath --relative-to=. "$windows_library")" --automation moves.txt --set PanR=35 in.wav win64.wav)
python3 "$support/same_samples.py" "$work/native.wav" "$work/win64.wav"
# Values outside their ranges are held to them alike, and "-" writes standard output, in binary.
"$native_host" --library "$native_library" -q --set GainL=3e19 --set PanL=-5 "$work/in.wav" - >"$work/native-held.wav"
(cd "$work" && "$emulator" "$(realpath --relative-to=. "$windows_host")" \
    --library "$(realpath --relative-to=. "$windows_library")" -q --set GainL=3e19 --set PanL=-5 in.wav - >win64-held.wav)
python3 "$support/same_samples.py" "$work/native-held.wav" "$work/win64-held.wav"
# "-" reads standard input, a pipe, in binary.
(cd "$work" && cat in.wav | "$emulator" "$(realpath --relative-to=. "$windows_host")" \
    --library "$(realpath --relative-to=. "$windows_library")" -q --set GainL=3e19 --set PanL=-5 - win64-piped.wav)
python3 "$support/same_samples.py" "$work/native-held.wav" "$work/win64-piped.wav"

#!/usr/bin/env bash
# The Windows binaries of one release archive, as a machine with nothing else installed
# sees them: the flavour's PE format, no debug information, imports of Windows system
# libraries only, and exactly the exports that each names (the library's list, and the
# lists the build wrote for the VST3 and CLAP modules).
#
#   windows_archive_test.sh ARCHIVE FLAVOUR FLAVOUR_BUILD_DIR SOURCE_ROOT WORK_DIR
set -uo pipefail

archive=$1 flavour=$2 build=$3 root=$4 work=$5
objdump=i686-w64-mingw32-objdump magic=PE32 vst3_folder=x86-win
if [[ $flavour == win64 ]]; then
    objdump=x86_64-w64-mingw32-objdump magic=PE32+ vst3_folder=x86_64-win
fi
check=(python3 "$root/tests/release/windows_binaries_test.py")

rm -rf "$work" && mkdir -p "$work" && unzip -q "$archive" -d "$work" || { echo "cannot unpack $archive"; exit 1; }
vst3=$work/Corvane.vst3/Contents/$vst3_folder/Corvane.vst3
binaries=("$work/Brivo.dll" "$work/BrivoSetup.exe" "$work/CorvaneHost.exe" "$vst3" "$work/Corvane.clap")
status=0
for what in format debug imports; do
    "${check[@]}" "$what" --objdump "$objdump" --magic "$magic" "${binaries[@]}" || status=1
done
"${check[@]}" exports --objdump "$objdump" --names "$root/plugin/Brivo.exports" "$work/Brivo.dll" || status=1
"${check[@]}" exports --objdump "$objdump" --names "$build/dpf/vst3.exports" "$vst3" || status=1
"${check[@]}" exports --objdump "$objdump" --names "$build/dpf/clap.exports" "$work/Corvane.clap" || status=1
exit $status

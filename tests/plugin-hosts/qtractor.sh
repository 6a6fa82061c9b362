#!/usr/bin/env bash
# Qtractor 0.9.31 judges the CLAP plug-in of this build through its plug-in scanner
# (qtractor_plugin_scan, the helper Qtractor runs to list a plug-in file): it must open
# Corvane.clap, make the plug-in and describe it as one stereo effect with the
# parameters of the table. Debian's Qtractor is built without VST3 support, so the VST3
# bundle has no Qtractor check.
#
#   qtractor.sh BUILD_DIR CORVANE_HOST BRIVO_LIBRARY WORK_DIR
#
# Without Qtractor the check is skipped (exit 77), except in CI, where it fails.
set -uo pipefail

build=$1 host=$2 library=$3 work=$4
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
clap=$(realpath "$build/lib/clap/Corvane.clap" 2>/dev/null)

fail() {
    echo "FAIL: $*"
    exit 1
}

if [[ ! -x $scanner ]]; then
    [[ -n ${CI:-} ]] && fail "Qtractor's plug-in scanner is not installed (scripts/debian-packages.txt lists qtractor)"
    echo "skipped: Qtractor is not installed"
    exit 77
fi
[[ -f $clap ]] || fail "no CLAP plug-in at $build/lib/clap/Corvane.clap"
rm -rf "$work" && mkdir -p "$work" || fail "cannot make $work"

# The scanner reads "<type>:<file>" lines and answers one line per plug-in:
# type|name|audio ins:outs|MIDI ins:outs|parameters ins:outs|flags|file|index|id.
line=$(echo "CLAP:$clap" | HOME=$work QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>"$work/scan.err")
echo "$line"
IFS='|' read -r type name audio midi params _ file _ <<<"$line"
[[ $type == CLAP && $name == Corvane && $file == "$clap" ]] ||
    { cat "$work/scan.err"; fail "Qtractor's scanner does not list Corvane.clap"; }
[[ $audio == 2:2 && $midi == 0:0 ]] || fail "Qtractor sees $audio audio and $midi MIDI ports, not 2:2 and 0:0"
# The table's parameters, as corvane-host lists them (one line each after the heading).
count=$("$host" --library "$library" --list | tail -n +2 | grep -c .) || fail "corvane-host --list failed"
[[ $params == "$count:0" ]] || fail "Qtractor sees $params parameters, not the table's $count inputs"

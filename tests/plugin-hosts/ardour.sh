#!/usr/bin/env bash
# Ardour 7 judges the VST3 plug-in of this build: its VST3 scanner, and headless
# sessions (ardour7-lua makes them, ardour7-export -b float renders them) whose
# output is compared sample for sample with corvane-host's.
#
#   ardour.sh CHECK BUILD_DIR CORVANE_HOST BRIVO_LIBRARY SAME_SAMPLES WORK_DIR
#
# CHECK is one of: scan render automation reload. Ardour runs with a home of its own
# in WORK_DIR (its plug-in cache and configuration), finding the bundle through a link
# in ~/.vst3 (a copy of the bundle there is indexed by the scanner but not taken from
# the index by Ardour 7.3's sessions). Without Ardour the check is skipped (exit 77), except in CI, where it fails.
set -uo pipefail

check=$1 build=$2 host=$3 library=$4 same=$5 work=$6
bundle=$build/lib/vst3/Corvane.vst3
here=$(cd "$(dirname "$0")" && pwd)
rate=44100 seconds=2
frames=$((rate * seconds))
scanner=/usr/lib/ardour7/ardour-vst3-scanner

fail() {
    echo "FAIL: $*"
    exit 1
}

for tool in ardour7-lua ardour7-export "$scanner" sox python3; do
    [[ -x $tool ]] || command -v "$tool" >/dev/null && continue
    [[ -n ${CI:-} ]] && fail "$tool is not installed (scripts/debian-packages.txt lists its package)"
    echo "skipped: $tool is not installed"
    exit 77
done
[[ -d $bundle ]] || fail "no VST3 bundle at $bundle"

rm -rf "$work" && mkdir -p "$work/home/.vst3" || fail "cannot make $work"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
ln -s "$(realpath "$bundle")" "$HOME/.vst3/Corvane.vst3" || fail "cannot link the bundle"

# Ardour's scanner, as Ardour runs it for a new bundle: it must index the plug-in and
# report no error. Ardour's sessions find the plug-in only once it is in that index.
scan() {
    local log=$work/scan.log
    local status=0
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f -v "$HOME/.vst3/Corvane.vst3" >"$log" 2>&1 || status=$?
    [[ $status -eq 0 ]] || { cat "$log"; fail "the scanner exited with status $status"; }
    grep -q '^\[Info\]: Found Plugin: Corvane$' "$log" || { cat "$log"; fail "the scanner did not find Corvane"; }
    if grep -E '^\[(ERROR|Error|WARNING|Warning)\]' "$log"; then fail "the scanner reported the lines above"; fi
}

# The input: 2 s of a tone per channel, 32-bit float, made by sox.
make_input() {
    sox -n -r $rate -c 2 -b 32 -e floating-point "$work/in.wav" synth $seconds sine 440 sine 997 gain -10 ||
        fail "sox could not make the input file"
}

# host_render OUT "LABEL=VALUE ...": corvane-host's output for the settings.
host_render() {
    local setting args=()
    for setting in $2; do args+=(--set "$setting"); done
    "$host" -q --library "$library" "${args[@]}" "$work/in.wav" "$1" || fail "corvane-host failed (${args[*]})"
}

# lua NAME SCRIPT: runs an Ardour Lua script on the dummy audio engine; the script's
# own lines say what it found (a failed assert prints "Error: ...").
lua() {
    {
        echo 'AudioEngine:set_backend("None (Dummy)", "", "")'
        echo 'AudioEngine:start(false)'
        cat
        echo 'print("lua done") io.stdout:flush()'
    } >"$work/$1.lua"
    # A run that hangs past its time is made once more: on a loaded machine Ardour's
    # dummy engine now and then does not start.
    local attempt
    for attempt in 1 2; do
        timeout 120 ardour7-lua "$work/$1.lua" >"$work/$1.log" 2>&1 && break
        [[ $? -eq 124 ]] || break
        echo "ardour7-lua hung on $1.lua; running it again"
    done
    grep -q '^lua done$' "$work/$1.log" || { cat "$work/$1.log"; fail "ardour7-lua did not finish $1.lua"; }
}

# make_session NAME LUA_LINES: a session NAME holding the input on track "In" with
# Corvane as its first plug-in (Lua value p); LUA_LINES then set it up.
make_session() {
    local name=$1
    lua "make-$name" <<LUA
local s = create_session("$work/$name", "$name", $rate)
assert(s, "no session")
local tr = s:new_audio_track(2, 2, nil, 1, "In", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local p = ARDOUR.LuaAPI.new_plugin(s, "Corvane", ARDOUR.PluginType.VST3, "")
assert(not p:isnil(), "Ardour does not find the VST3 plug-in Corvane")
assert(tr:add_processor_by_index(p, 0, nil, true) == 0, "the plug-in could not be added")
$2
-- Ardour hands a value set here to a VST3 plug-in in its next process call, and the
-- plug-in's saved state has it only from then on.
assert(ARDOUR.LuaAPI.wait_for_process_callback(4, 5000), "the engine does not run")
s:save_state("", false, false, false, false, false)
close_session()
LUA
    mkdir -p "$work/$name/interchange/$name/audiofiles" && cp "$work/in.wav" "$work/$name/interchange/$name/audiofiles/" &&
        python3 "$here/ardour_session.py" "$work/$name/$name.ardour" in.wav $frames $rate In ||
        fail "could not put the input into session $name"
}

# export NAME OUT: the session's master output, 32-bit float. Ardour 7.3's exporter
# aborts now and then as it starts ("double free or corruption" in its
# PortExportChannel, about one run in ten, with or without a plug-in in the session):
# a run that ends by SIGABRT, or that hangs past its time, is run again, twice at most.
export_session() {
    local status
    for _ in 1 2 3; do
        status=0
        timeout 120 ardour7-export -b float -o "$2" "$work/$1" "$1" >"$work/export-$1.log" 2>&1 || status=$?
        [[ $status -eq 134 || $status -eq 124 ]] || break
        echo "ardour7-export aborted or hung (status $status, Ardour's own fault); running it again"
    done
    [[ $status -eq 0 ]] || { cat "$work/export-$1.log"; fail "ardour7-export failed on session $1 (status $status)"; }
    [[ -s $2 ]] || fail "ardour7-export wrote nothing for session $1"
}

# Lua lines that set the plug-in's parameters (by index, in display values).
set_params() {
    local index value
    while [[ $# -ge 2 ]]; do
        index=$1 value=$2
        echo -n "assert(ARDOUR.LuaAPI.set_processor_param(p, $index, $value), 'parameter $index'); "
        shift 2
    done
}

# The held renders: settings as corvane-host takes them and as the plug-in's
# parameter indices (table order: Enabled GainR GainL PanR PanL XGain XPan). The
# host's bypass drives Enabled: the last case switches the plug-in off in Ardour. No
# case renders silence from sound: Ardour sums a track into the master bus, which
# turns a sample of -0 into +0 (the same value, other bits).
renders=(
    "defaults||"
    "settings|GainL=7 GainR=13.5 PanR=33 PanL=5|$(set_params 2 7 1 13.5 3 33 4 5)"
    "the ends of the ranges|GainL=0 GainR=0 PanR=0 PanL=50|$(set_params 2 0 1 0 3 0 4 50)"
    "bypassed by the host|Enabled=1 GainL=3|$(set_params 2 3) p:to_insert():enable(false)"
)

check_scan() {
    scan
    echo "the scanner indexes Corvane: $(grep -o '<VST3Info [^>]*>' "$work/scan.log" | head -c 200)"
}

check_render() {
    scan
    make_input
    local render name settings lines n=0 bad=0
    for render in "${renders[@]}"; do
        IFS='|' read -r name settings lines <<<"$render"
        n=$((n + 1))
        make_session "r$n" "$lines"
        export_session "r$n" "$work/ardour-$n.wav"
        host_render "$work/host-$n.wav" "$settings"
        echo -n "$name: "
        "$same" "$work/host-$n.wav" "$work/ardour-$n.wav" || bad=$((bad + 1))
    done
    [[ $bad -eq 0 ]] || fail "$bad renders differ from corvane-host's"
}

# GainL automated from 10 to 0 (a factor of 4) at 1 s, a step (Ardour's ControlList
# drops a point one frame before another): the render keeps the old
# value's samples up to the change, leaves them within a block (Ardour's, at most
# 8,192 frames), glides for 10 ms (441 frames) and then holds the new value's samples.
check_automation() {
    scan
    make_input
    local at=$rate
    make_session auto "local al, cl = ARDOUR.LuaAPI.plugin_automation(p, 2)
assert(not al:isnil(), 'no automation list for GainL')
cl:set_interpolation(Evoral.InterpolationStyle.Discrete)
cl:add(Temporal.timepos_t(0), 10, false, false)
cl:add(Temporal.timepos_t($at), 0, false, false)
local ac = p:to_insert():to_automatable():automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 2), false)
assert(not ac:isnil(), 'no automation control for GainL')
ac:set_automation_state(ARDOUR.AutoState.Play)"
    export_session auto "$work/ardour.wav"
    host_render "$work/before.wav" ""
    host_render "$work/after.wav" "GainL=0"
    python3 "$here/glide_check.py" "$work/ardour.wav" "$work/before.wav" "$work/after.wav" $at 8192 441 ||
        fail "the automated change did not land and glide"
}

# A session saved again by Ardour after loading (the plug-in's state written back by
# Ardour) renders the same samples, and the values read back are those set.
check_reload() {
    scan
    make_input
    make_session saved "$(set_params 2 7 1 13.5 3 33 4 5 6 0)"
    export_session saved "$work/first.wav"
    lua reload <<LUA
local s = load_session("$work/saved", "saved")
assert(s, "the session does not load")
local p = s:route_by_name("In"):nth_plugin(0)
assert(not p:isnil(), "the plug-in is not in the loaded session")
for i, want in pairs({[1] = 13.5, [2] = 7, [3] = 33, [4] = 5, [6] = 0}) do
  local got = ARDOUR.LuaAPI.get_processor_param(p, i)
  assert(got == want, string.format("parameter %d reads %s after loading, not %s", i, tostring(got), tostring(want)))
end
s:save_state("", false, false, false, false, false)
close_session()
LUA
    export_session saved "$work/second.wav"
    echo -n "saved, loaded and saved again: "
    "$same" "$work/first.wav" "$work/second.wav" || fail "the reloaded session renders other samples"
    host_render "$work/host.wav" "GainL=7 GainR=13.5 PanR=33 PanL=5"
    echo -n "against corvane-host: "
    "$same" "$work/host.wav" "$work/second.wav" || fail "the reloaded session differs from corvane-host"
}

case $check in
scan | render | automation | reload) "check_$check" ;;
*) fail "unknown check '$check'" ;;
esac

#!/usr/bin/env bash
# Real Linux hosts judge the LV2 and LADSPA plug-ins of this build, found through
# LV2_PATH and LADSPA_PATH pointed at the build tree (<build>/lib/lv2, <build>/lib/ladspa).
#
#   plugin-hosts.sh CHECK BUILD_DIR CORVANE_HOST BRIVO_LIBRARY SAME_SAMPLES WORK_DIR
#
# CHECK is one of: validate lv2info lv2apply lv2bench analyseplugin sox gstreamer_lv2
# gstreamer_ladspa ffmpeg_lv2 ecasound audacity pipewire pipewire_without_plugin install. A missing host tool
# skips the check (exit 77) outside CI and fails it in CI, where scripts/setup.sh has
# installed them all.
set -uo pipefail

check=$1 build=$2 host=$3 library=$4 same=$5 work=$6
lv2_dir=$build/lib/lv2
# The plug-in's URI as the bundle's manifest names it (the build writes it from its one definition).
uri=$(sed -n 's/^<\([^>]*\)>$/\1/p' "$lv2_dir/corvane.lv2/manifest.ttl" 2>/dev/null)
ladspa_dir=$build/lib/ladspa
source=$(cd "$(dirname "$0")/../.." && pwd)

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null && continue
        if [[ -n ${CI:-} ]]; then
            echo "FAIL: $tool is not installed (scripts/debian-packages.txt lists its package)"
            exit 1
        fi
        echo "skipped: $tool is not installed"
        exit 77
    done
}

fail() {
    echo "FAIL: $*"
    exit 1
}

rm -rf "$work" && mkdir -p "$work" || fail "cannot make $work"

# The renders: corvane-host's --set values, the same settings as lv2apply controls,
# and as sox's ladspa arguments (all of them, in port order: Enabled GainR GainL PanR
# PanL XGain XPan). The plug-ins' Enabled port processes from 0.5 up and bypasses
# below, where corvane-host's Enabled bypasses from 0.5 up. The plug-ins hold a
# value outside its range to the nearest end, which corvane-host is given.
renders=(
    "settings|GainL=7 GainR=13.5 PanR=33 PanL=5|gainl 7 gainr 13.5 panr 33 panl 5|1 13.5 7 33 5 1 1"
    "processing at 0.5|GainL=3 PanL=20|enabled 0.5 gainl 3 panl 20|0.5 10 3 40 20 1 1"
    "bypass at 0.3|Enabled=1 GainL=0 PanL=50|enabled 0.3 gainl 0 panl 50|0.3 10 0 40 50 1 1"
    "outside the ranges|GainR=20 PanL=0 PanR=50|gainr 30 panl -5 panr 55|1 30 10 55 -5 1 1"
    "far outside the ranges|GainL=20 PanR=0|gainl 1e30 panr -3.4e38|1 10 1e30 -3.4e38 10 1 1"
)

# The renders of the hosts that set controls by symbol: every control is set but the
# switch, left at the plug-in's default, which processes. The last field says
# whether all values are in their ranges: GStreamer's properties refuse any other. A
# value past an end acts as that end.
named_renders=(
    "settings|GainL=7 GainR=13.5 PanR=33 PanL=5|gainr=13.5 gainl=7 panr=33 panl=5 xgain=1 xpan=1|in range"
    "the ends of the ranges|GainL=0 GainR=20 PanR=0 PanL=50|gainr=20 gainl=0 panr=0 panl=50 xgain=0 xpan=0|in range"
    "outside the ranges|GainR=20 PanL=0 PanR=50|gainr=30 gainl=10 panr=55 panl=-5 xgain=1 xpan=1|outside"
)

# corvane-host's settings for what each plug-in states as its defaults: the LV2
# plug-in the effect's own, the LADSPA one the nearest points LADSPA can state to
# PanR's 40 and PanL's 10 (three quarters and a quarter of 0 to 50).
lv2_defaults=""
ladspa_defaults="PanR=37.5 PanL=12.5"

# A stereo 32-bit float file of 1 s (or the seconds given), a tone per channel. sox makes it, so every
# sample also comes back unchanged through sox's own 32-bit integer samples.
make_input() {
    sox -n -r 44100 -c 2 -b 32 -e floating-point "$work/in.wav" synth "${1:-1}" sine 440 sine 997 gain -10 ||
        fail "sox could not make the input file"
}

# host_render NAME "LABEL=VALUE ...": corvane-host's output for the settings.
host_render() {
    local out=$1 setting args=()
    for setting in $2; do args+=(--set "$setting"); done
    "$host" -q --library "$library" "${args[@]}" "$work/in.wav" "$out" || fail "corvane-host failed (${args[*]})"
}

check_validate() {
    need sord_validate
    # The schemas lv2-dev installs (Debian puts them in /usr/lib/lv2/<name>.lv2).
    local schemas=()
    if command -v dpkg >/dev/null && dpkg -L lv2-dev >/dev/null 2>&1; then
        mapfile -t schemas < <(dpkg -L lv2-dev | grep -E '^/usr/lib/lv2/.*\.ttl$')
    else
        schemas=(/usr/lib/lv2/*.lv2/*.ttl)
    fi
    [[ ${#schemas[@]} -gt 10 && -f ${schemas[0]} ]] || fail "no LV2 schemas found (lv2-dev)"
    sord_validate "${schemas[@]}" "$lv2_dir"/corvane.lv2/*.ttl || fail "sord_validate found errors"
    # The validator must see a fault: doap:maker, which LV2's DOAP schema does not define.
    mkdir -p "$work/broken.lv2"
    sed 's/foaf:maker/doap:maker/' "$lv2_dir/corvane.lv2/corvane.ttl" >"$work/broken.lv2/corvane.ttl"
    if sord_validate "${schemas[@]}" "$work/broken.lv2/corvane.ttl" >/dev/null 2>&1; then
        fail "sord_validate passed a description with an undefined property: it checks nothing"
    fi
    echo "the bundle's Turtle validates against ${#schemas[@]} schema files"
}

check_lv2info() {
    need lv2info
    local listed expected
    listed=$(LV2_PATH=$lv2_dir lv2info "$uri") || fail "lv2info does not find $uri in $lv2_dir"
    echo "$listed"
    grep -qE '^\s*Name:\s+Corvane$' <<<"$listed" || fail "the plug-in is not named Corvane"
    # index symbol name minimum maximum default properties, as the parameter table gives them
    expected=$(cat <<'TABLE'
0 in_left Left_in - - - -
1 in_right Right_in - - - -
2 out_left Left_out - - - -
3 out_right Right_out - - - -
4 enabled Enabled 0.000000 1.000000 1.000000 integer
5 gainr GainR 0.000000 20.000000 10.000000 -
6 gainl GainL 0.000000 20.000000 10.000000 -
7 panr PanR 0.000000 50.000000 40.000000 -
8 panl PanL 0.000000 50.000000 10.000000 -
9 xgain XGain 0.000000 1.000000 1.000000 toggled
10 xpan XPan 0.000000 1.000000 1.000000 toggled
TABLE
)
    local got
    got=$(awk '
        function flush() { if (port != "") print port, sym, name, lo, hi, def, props }
        /^\tPort [0-9]+:/ { flush(); port = $2; sub(":", "", port); sym = name = lo = hi = def = props = "-" }
        /^\t\tSymbol:/ { sym = $2 }
        /^\t\tName:/ { $1 = ""; sub(/^ /, ""); gsub(/ /, "_"); name = $0 }
        /^\t\tMinimum:/ { lo = $2 }
        /^\t\tMaximum:/ { hi = $2 }
        /^\t\tDefault:/ { def = $2 }
        /^\t\tProperties:/ { props = $2; sub(/.*#/, "", props) }
        END { flush() }' <<<"$listed")
    [[ $got == "$expected" ]] || fail "lv2info lists the ports as"$'\n'"$got"$'\n'"not as"$'\n'"$expected"
    # The switch is designated lv2:enabled, so that a host's own bypass button drives it.
    local enabled_port
    enabled_port=$(sed -n '/^\tPort 4:/,/^\tPort 5:/p' <<<"$listed")
    grep -qE '^\s*Designation:\s+http://lv2plug.in/ns/lv2core#enabled$' <<<"$enabled_port" ||
        fail "the Enabled port does not carry the lv2:enabled designation"
}

check_analyseplugin() {
    need analyseplugin
    local listed ports expected
    listed=$(LADSPA_PATH=$ladspa_dir analyseplugin corvane) || fail "analyseplugin does not find corvane in $ladspa_dir"
    echo "$listed"
    grep -qx 'Plugin Label: "corvane"' <<<"$listed" || fail "the label is not corvane"
    grep -qx 'Plugin Unique ID: 7977670' <<<"$listed" || fail "the unique ID is not 7977670"
    # LADSPA states a default only at fixed points of a range (0, 1, minimum, a quarter,
    # middle, ...): PanR's 40 and PanL's 10 of 0 to 50 are none of them, so the nearest
    # points stand for them (three quarters, 37.5, and a quarter, 12.5).
    expected=$(cat <<'TABLE'
Ports:	"Left in" input, audio
	"Right in" input, audio
	"Left out" output, audio
	"Right out" output, audio
	"Enabled" input, control, 0 to 1, default 1, integer
	"GainR" input, control, 0 to 20, default 10
	"GainL" input, control, 0 to 20, default 10
	"PanR" input, control, 0 to 50, default 37.5
	"PanL" input, control, 0 to 50, default 12.5
	"XGain" input, control, toggled, default 1
	"XPan" input, control, toggled, default 1
TABLE
)
    ports=$(sed -n '/^Ports:/,$p' <<<"$listed" | sed '/^$/d')
    [[ $ports == "$expected" ]] || fail "analyseplugin lists the ports as"$'\n'"$ports"$'\n'"not as"$'\n'"$expected"
}

# lv2bench connects both audio inputs to one buffer and both outputs to another.
check_lv2bench() {
    need lv2bench
    local line
    line=$(LV2_PATH=$lv2_dir lv2bench -n 65536 -b 1000 "$uri") || fail "lv2bench failed"
    echo "$line"
    [[ $line =~ ^[0-9.]+\ $uri$ ]] || fail "lv2bench did not time the plug-in"
}

# lv2apply runs the plug-in one frame per run() from its own separate buffers.
check_lv2apply() {
    need lv2apply sox
    make_input
    local render name settings controls bad=0 control args
    for render in "${renders[@]}"; do
        IFS='|' read -r name settings controls _ <<<"$render"
        host_render "$work/host.wav" "$settings"
        args=()
        set -- $controls
        while [[ $# -ge 2 ]]; do args+=(-c "$1" "$2"); shift 2; done
        LV2_PATH=$lv2_dir lv2apply -i "$work/in.wav" -o "$work/lv2.wav" "${args[@]}" "$uri" ||
            fail "lv2apply failed ($name)"
        echo -n "$name: "
        "$same" "$work/host.wav" "$work/lv2.wav" || bad=$((bad + 1))
    done
    # Given no values, the plug-in's defaults.
    host_render "$work/host.wav" "$lv2_defaults"
    LV2_PATH=$lv2_dir lv2apply -i "$work/in.wav" -o "$work/lv2.wav" "$uri" || fail "lv2apply failed with the defaults"
    echo -n "defaults: "
    "$same" "$work/host.wav" "$work/lv2.wav" || bad=$((bad + 1))
    [[ $bad -eq 0 ]] || fail "$bad renders differ from corvane-host's"
}

# sox carries samples as 32-bit integers between its effects: the plug-in gets the
# input through that conversion (exact for a file sox made) and its output goes
# through it again. So corvane-host's output is passed through the same conversion
# (sox reading and writing it) before the samples are compared.
check_sox() {
    need sox
    make_input
    local render name settings values bad=0
    for render in "${renders[@]}"; do
        IFS='|' read -r name settings _ values <<<"$render"
        host_render "$work/host.wav" "$settings"
        sox -D "$work/host.wav" "$work/host-through-sox.wav" || fail "sox could not read corvane-host's output"
        # shellcheck disable=SC2086 # the values are separate arguments
        LADSPA_PATH=$ladspa_dir sox -D "$work/in.wav" "$work/ladspa.wav" ladspa corvane corvane $values ||
            fail "sox's ladspa effect failed ($name)"
        echo -n "$name: "
        "$same" "$work/host-through-sox.wav" "$work/ladspa.wav" || bad=$((bad + 1))
    done
    # Given no values, sox takes the LADSPA defaults: PanR 37.5 and PanL 12.5 (the
    # nearest points LADSPA can state to 40 and 10), the switch on.
    host_render "$work/host.wav" "$ladspa_defaults"
    sox -D "$work/host.wav" "$work/host-through-sox.wav" || fail "sox could not read corvane-host's output"
    LADSPA_PATH=$ladspa_dir sox -D "$work/in.wav" "$work/ladspa.wav" ladspa corvane corvane ||
        fail "sox's ladspa effect failed with the defaults"
    echo -n "defaults: "
    "$same" "$work/host-through-sox.wav" "$work/ladspa.wav" || bad=$((bad + 1))
    [[ $bad -eq 0 ]] || fail "$bad renders differ from corvane-host's"
}

# GStreamer's elements: audioconvert passes the file's 32-bit float interleaved samples
# through unchanged, as both elements take them. GStreamer keeps its plug-in registry
# in a file of this check, so that it always scans this build's plug-ins afresh.
# GStreamer starts a toggled port at false whatever its default, but takes the
# default of any other: the plain element (no properties) renders the plug-in's
# defaults, the enable switch (an integer port) included; enabled=0 passes the audio
# through unchanged.
gstreamer_render() {
    local element=$1 defaults=$2 render name settings properties range bad=0
    need gst-launch-1.0 sox
    make_input
    export GST_REGISTRY=$work/gstreamer-registry.bin LV2_PATH=$lv2_dir LADSPA_PATH=$ladspa_dir
    for render in "${named_renders[@]}" "defaults|$defaults||in range" "enabled=0|||in range"; do
        IFS='|' read -r name settings properties range <<<"$render"
        [[ $range == "in range" ]] || continue
        if [[ $name == enabled=0 ]]; then
            properties=$name
            cp "$work/in.wav" "$work/expected.wav" || fail "cannot copy the input"
        else
            host_render "$work/expected.wav" "$settings"
        fi
        # shellcheck disable=SC2086 # the properties are separate arguments
        timeout 60 gst-launch-1.0 -q filesrc location="$work/in.wav" ! wavparse ! audioconvert ! \
            "$element" $properties ! audioconvert ! wavenc ! filesink location="$work/gstreamer.wav" ||
            fail "gst-launch-1.0 failed with $element ($name)"
        echo -n "$name: "
        "$same" "$work/expected.wav" "$work/gstreamer.wav" || bad=$((bad + 1))
    done
    [[ $bad -eq 0 ]] || fail "$bad renders differ from the expected ones"
}

# GStreamer names the LV2 element after the plug-in's URI (without its scheme, each
# character but letters and digits as '-'), the LADSPA one after the file and the label.
check_gstreamer_lv2() {
    local element=${uri#*://}
    gstreamer_render "${element//[^a-zA-Z0-9]/-}" "$lv2_defaults"
}

check_gstreamer_ladspa() {
    gstreamer_render ladspa-corvane-so-corvane "$ladspa_defaults"
}

# ffmpeg's lv2 filter runs the plug-in on planar float blocks; 32-bit float samples
# go in and out unchanged. A ':' in the URI is escaped twice: once for the filter
# graph, once for the filter's options.
check_ffmpeg_lv2() {
    need ffmpeg sox
    make_input
    local render name settings controls bad=0
    # The URI's one ':' (after https) as the filter graph needs it: \\\:
    local graph_uri=${uri%%:*}'\\\:'${uri#*:}
    for render in "${named_renders[@]}"; do
        IFS='|' read -r name settings controls _ <<<"$render"
        host_render "$work/host.wav" "$settings"
        LV2_PATH=$lv2_dir timeout 60 ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/in.wav" \
            -af "lv2=p=$graph_uri:c=${controls// /|}" -c:a pcm_f32le "$work/ffmpeg.wav" ||
            fail "ffmpeg's lv2 filter failed ($name)"
        echo -n "$name: "
        "$same" "$work/host.wav" "$work/ffmpeg.wav" || bad=$((bad + 1))
    done
    # Given no values, the plug-in's defaults.
    host_render "$work/host.wav" "$lv2_defaults"
    LV2_PATH=$lv2_dir timeout 60 ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/in.wav" \
        -af "lv2=p=$graph_uri" -c:a pcm_f32le "$work/ffmpeg.wav" || fail "ffmpeg's lv2 filter failed with the defaults"
    echo -n "defaults: "
    "$same" "$work/host.wav" "$work/ffmpeg.wav" || bad=$((bad + 1))
    [[ $bad -eq 0 ]] || fail "$bad renders differ from corvane-host's"
}

# ecasound's LADSPA (-el) and LV2 (-elv2) chains take the values in port order,
# separated by commas, and set every value not given to 0 (not to the plug-in's
# default): given every value they render corvane-host's samples (32-bit float in and
# out, written to a new file: ecasound updates an existing one in its own format).
# Given none, the switch's 0 bypasses: the audio passes unchanged, rather than at the
# gains' and pans' zeros (four times the level, all in the left output).
# ecasound_render CHAIN_OPERATOR: the input through it, into $work/ecasound.wav.
ecasound_render() {
    rm -f "$work/ecasound.wav"
    if ! LADSPA_PATH=$ladspa_dir LV2_PATH=$lv2_dir timeout 60 ecasound -q -i "$work/in.wav" "$1" \
        -f:f32_le,2,44100 -o "$work/ecasound.wav" >"$work/ecasound.log" 2>&1 || [[ ! -s $work/ecasound.wav ]]; then
        fail "ecasound failed ($1): $(tail -n 3 "$work/ecasound.log")"
    fi
}

check_ecasound() {
    need ecasound sox
    make_input
    local render name settings values chain bad=0
    for render in "${renders[@]}"; do
        IFS='|' read -r name settings _ values <<<"$render"
        host_render "$work/host.wav" "$settings"
        for chain in "-el:corvane" "-elv2:$uri"; do
            ecasound_render "$chain,${values// /,}"
            echo -n "$chain, $name: "
            "$same" "$work/host.wav" "$work/ecasound.wav" || bad=$((bad + 1))
        done
    done
    for chain in "-el:corvane" "-elv2:$uri"; do
        ecasound_render "$chain"
        echo -n "$chain given no values: "
        "$same" "$work/in.wav" "$work/ecasound.wav" || bad=$((bad + 1))
    done
    [[ $bad -eq 0 ]] || fail "$bad renders differ from the expected ones"
}

# A private PipeWire: its own runtime folder (a short path under /tmp, since it holds
# the socket), its own configuration (packaging/pipewire/corvane.conf as a drop-in, a
# null sink "corvane-test-sink" as the only output, one fixed rate so that nothing is
# resampled, and blocks of 186 ms, so that a client woken late on a busy machine
# still delivers in time) and its own state. Every process it starts is limited in
# time, in case this script is killed before its trap runs, and stopped by the trap.
pids=()
runtime=
daemon=
stop_all() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    [[ -z $runtime ]] || rm -rf "$runtime"
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds, for at
# most SECONDS.
wait_until() {
    local end=$((SECONDS + $1))
    shift
    while ! "$@" >/dev/null 2>&1; do
        [[ $SECONDS -lt $end ]] || return 1
        sleep 0.1
    done
}

# The names of PipeWire's nodes, one a line.
pipewire_nodes() {
    timeout 5 pw-dump | sed -n 's/^ *"node.name": "\(.*\)",\{0,1\}$/\1/p'
}

has_node() {
    pipewire_nodes | grep -qx "$1"
}

# start_pipewire LV2_DIR: starts PipeWire with the configuration from the tree and the
# LV2 plug-ins of LV2_DIR.
start_pipewire() {
    local lv2=$1 config=$work/pipewire
    runtime=$(mktemp -d "${TMPDIR:-/tmp}/corvane-pipewire.XXXXXX") || fail "cannot make a runtime folder"
    trap stop_all EXIT
    mkdir -p "$config/pipewire.conf.d" "$work/xdg-config" "$work/xdg-state" || fail "cannot make $config"
    cp "$source/packaging/pipewire/corvane.conf" "$config/pipewire.conf.d/" || fail "no packaging/pipewire/corvane.conf"
    cat >"$config/pipewire.conf" <<'CONF'
context.properties = {
    core.daemon                 = true
    core.name                   = pipewire-0
    default.clock.rate          = 44100
    default.clock.allowed-rates = [ 44100 ]
    default.clock.quantum       = 8192
    default.clock.min-quantum   = 8192
    default.clock.max-quantum   = 8192
    support.dbus                = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-access }
    { name = libpipewire-module-session-manager }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name    = support.node.driver
            node.name       = Dummy-Driver
            node.group      = pipewire.dummy
            priority.driver = 20000
        }
    }
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = corvane-test-sink
            media.class      = Audio/Sink
            audio.position   = [ FL FR ]
            priority.session = 2000
        }
    }
]
CONF
    unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PULSE_SERVER DISPLAY WAYLAND_DISPLAY
    export XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$work/xdg-config XDG_STATE_HOME=$work/xdg-state
    PIPEWIRE_CONFIG_DIR=$config LV2_PATH=$lv2 timeout 60 pipewire >"$work/pipewire.log" 2>&1 &
    daemon=$!
    pids+=("$daemon")
    if ! wait_until 10 pipewire_settled || ! kill -0 "$daemon" 2>/dev/null; then
        fail "PipeWire did not start: $(tail -n 5 "$work/pipewire.log")"
    fi
}

# True once PipeWire shows its null sink, or has ended.
pipewire_settled() {
    kill -0 "$daemon" 2>/dev/null || return 0
    has_node corvane-test-sink
}

# A session manager links the streams: WirePlumber, on a session bus of its own.
start_wireplumber() {
    timeout 60 dbus-daemon --session --nofork --print-address=3 3>"$work/dbus-address" 2>"$work/dbus.log" &
    pids+=("$!")
    wait_until 10 test -s "$work/dbus-address" || fail "the session bus did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/dbus-address")
    export DBUS_SESSION_BUS_ADDRESS
    timeout 60 wireplumber >"$work/wireplumber.log" 2>&1 &
    pids+=("$!")
}

# The filter's output linked to the null sink: the session manager is at work.
filter_linked() {
    timeout 5 pw-link -l | grep -q 'effect_output.corvane:output_FR$' &&
        timeout 5 pw-link -l | grep -A1 '^corvane-test-sink:playback_FR$' | grep -q 'effect_output.corvane'
}

# monitor_recorded NODE: the null sink's monitor is linked to the recorder NODE.
monitor_recorded() {
    timeout 5 pw-link -l | grep -A1 '^corvane-test-sink:monitor_FR$' | grep -q -- "|-> $1:"
}

# The configuration's sink plays a file into the null sink; its monitor, recorded,
# is corvane-host's render at the configuration's values (the defaults), aligned.
# pw-play loses up to a block of a stream's end, so the recording may lack up to 8192
# frames of the 3 s file's end. A block the machine was too busy to deliver in time
# comes out as silence: such a run is played again, up to three times in all.
check_pipewire() {
    need pipewire wireplumber dbus-daemon pw-play pw-record pw-link pw-dump sox
    make_input 3
    host_render "$work/host.wav" ""
    start_pipewire "$lv2_dir"
    has_node effect_input.corvane || fail "PipeWire has no Corvane sink: $(tail -n 5 "$work/pipewire.log")"
    start_wireplumber
    wait_until 20 filter_linked || fail "WirePlumber did not link the filter to the null sink"
    local attempt recorder
    for attempt in 1 2 3; do
        timeout 30 pw-record --target corvane-test-sink -P stream.capture.sink=true -P node.name=recorder-$attempt \
            --latency 8192 --format f32 --rate 44100 --channels 2 "$work/recorded.wav" &
        recorder=$!
        pids+=("$recorder")
        wait_until 10 monitor_recorded recorder-$attempt || fail "pw-record was not linked to the null sink's monitor"
        timeout 30 pw-play --target effect_input.corvane --latency 8192 "$work/in.wav" || fail "pw-play failed"
        sleep 0.5
        kill -INT "$recorder"
        # pw-record ends with status 1 on the signal; its file is complete, as the comparison shows.
        wait "$recorder"
        echo -n "run $attempt: "
        "$same" --aligned 8192 "$work/host.wav" "$work/recorded.wav" && return 0
    done
    fail "the recordings differ from corvane-host's render"
}

# The same configuration with no plug-in to load: PipeWire runs, without the sink.
check_pipewire_without_plugin() {
    need pipewire pw-dump
    mkdir -p "$work/no-plugins"
    start_pipewire "$work/no-plugins"
    sleep 1
    if ! kill -0 "$daemon" 2>/dev/null || ! has_node corvane-test-sink; then
        fail "PipeWire stopped: $(tail -n 5 "$work/pipewire.log")"
    fi
    ! has_node effect_input.corvane || fail "PipeWire shows the Corvane sink without the plug-in"
    grep -m 1 'load_lv2_plugin' "$work/pipewire.log" | sed 's/^/PipeWire said: /'
    echo "PipeWire runs without the plug-in, without the Corvane sink"
}

# Audacity under a virtual display, on a home folder of its own, twice. The first start
# checks the new plug-ins (in a child Audacity, which re-creates the scripting pipes)
# and writes its plug-in registry: both plug-ins must be there as effects, not as
# "incompatible" stubs. The second start is driven through mod-script-pipe: the file
# imported, each plug-in applied at its defaults (a scripted effect takes the
# settings Audacity keeps for it, the defaults in a fresh home) and exported as
# 32-bit float WAV. The pipes are named per user, so no other Audacity of this user
# may run meanwhile.
audacity_pid=
audacity_start() {
    local home=$1
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
    HOME=$home LADSPA_PATH=$ladspa_dir LV2_PATH=$lv2_dir timeout 300 xvfb-run -a audacity >>"$work/audacity.log" 2>&1 &
    pids+=("$!")
    # The Audacity that xvfb-run starts under timeout (the check child is its child).
    wait_until 20 audacity_under "$!" || fail "Audacity did not start: $(tail -n 3 "$work/audacity.log")"
    audacity_pid=$(audacity_under "$!")
    pids+=("$audacity_pid")
}

# audacity_under PID: the process id of the Audacity that xvfb-run, a child of PID, runs.
audacity_under() {
    local runner
    runner=$(pgrep -P "$1" -x xvfb-run) && pgrep -P "$runner" -x audacity
}

audacity_stop() {
    kill -KILL "$audacity_pid" 2>/dev/null
    wait_until 10 bash -c "! kill -0 $audacity_pid" 2>/dev/null
}

# audacity_answer COMMAND: sends one scripting command and prints Audacity's answer,
# up to its "BatchCommand finished: ..." line (or the end of what it sends).
audacity_answer() {
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    timeout 60 bash -c 'printf "%s\n" "$1" >"$2" && while IFS= read -r -t 30 line; do
        [[ -z $line ]] || printf "%s\n" "$line"; [[ $line != "BatchCommand finished:"* ]] || break; done <"$3"' \
        _ "$1" "$pipe_to" "$pipe_from"
}

# audacity_command COMMAND: as audacity_answer; fails unless the answer ends with
# "finished: OK".
audacity_command() {
    local answer
    answer=$(audacity_answer "$1") || fail "Audacity did not answer '$1'"
    echo "$1 -> ${answer//$'\n'/ }"
    [[ $answer == *"finished: OK" ]] || fail "Audacity refused '$1': $answer"
}

# Until its window is up, Audacity answers every command with an empty line alone.
audacity_ready() {
    [[ $(audacity_answer "GetInfo: Type=Tracks") == *"finished: OK" ]]
}

# registered_effect PATH: the registry's entry for the plug-in at PATH is an effect.
registered_effect() {
    grep -B1 -x "Path=$1" "$registry" | grep -q '^\[pluginregistry/Effect/'
}

both_registered() {
    [[ -f $registry ]] && grep -q -x "Path=$ladspa_dir/corvane.so;0" "$registry" && grep -q -x "Path=$uri" "$registry"
}

check_audacity() {
    need audacity xvfb-run sox
    make_input
    local home=$work/home
    registry=$home/.config/audacity/pluginregistry.cfg
    pipe_to=/tmp/audacity_script_pipe.to.$(id -u) pipe_from=/tmp/audacity_script_pipe.from.$(id -u)
    trap stop_all EXIT
    mkdir -p "$home/.config/audacity" "$home/tmp" || fail "cannot make $home"
    # The scripting module enabled as Debian installs it (its path and date, or
    # Audacity asks), its own temporary folder, no splash screen, WAV as 32-bit float.
    local module=/usr/lib/audacity/modules/mod-script-pipe.so
    [[ -f $module ]] || fail "no $module"
    cat >"$home/.config/audacity/audacity.cfg" <<CONF
[Version]
Major=3
Minor=2
Micro=4
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
[Directories]
TempDir=$home/tmp
[GUI]
ShowSplashScreen=0
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
CONF
    audacity_start "$home"
    wait_until 90 both_registered || fail "Audacity did not register the plug-ins: $(tail -n 3 "$work/audacity.log")"
    audacity_stop
    registered_effect "$ladspa_dir/corvane.so;0" || fail "Audacity's check found the LADSPA plug-in incompatible"
    registered_effect "$uri" || fail "Audacity's check found the LV2 plug-in incompatible"
    echo "Audacity's check registered both plug-ins"

    # The stopped Audacity's unsaved project would be offered for recovery in a dialog.
    rm -rf "${home:?}/tmp"
    mkdir "$home/tmp" || fail "cannot empty $home/tmp"
    # A start on a loaded machine can take long, and one in a while never opens its
    # scripting pipe: such a start is stopped and made again, once.
    local attempt
    for attempt in 1 2; do
        rm -f "$pipe_to" "$pipe_from"
        audacity_start "$home"
        wait_until 90 test -p "$pipe_from" && break
        audacity_stop
        [[ $attempt -eq 1 ]] || fail "Audacity made no scripting pipe: $(tail -n 3 "$work/audacity.log")"
        echo "Audacity opened no scripting pipe in 90 s; starting it again"
    done
    wait_until 60 audacity_ready || fail "Audacity does not take scripting commands"
    local effect settings bad=0
    for effect in "Corvane|$lv2_defaults" "Corvane(ladspa)|$ladspa_defaults"; do
        IFS='|' read -r effect settings <<<"$effect"
        host_render "$work/host.wav" "$settings"
        rm -f "$work/audacity.wav"
        audacity_command "Import2: Filename=$work/in.wav"
        audacity_command "SelectAll:"
        audacity_command "$effect:"
        audacity_command "Export2: Filename=$work/audacity.wav NumChannels=2"
        audacity_command "RemoveTracks:"
        echo -n "$effect at its defaults: "
        "$same" "$work/host.wav" "$work/audacity.wav" || bad=$((bad + 1))
    done
    audacity_stop
    [[ $bad -eq 0 ]] || fail "$bad renders differ from corvane-host's"
}

# What cmake --install puts in a prefix is where hosts look, and loads there.
check_install() {
    local prefix=$work/prefix file
    cmake --install "$build" --prefix "$prefix" --component lv2 >/dev/null || fail "installing the lv2 component failed"
    cmake --install "$build" --prefix "$prefix" --component ladspa >/dev/null ||
        fail "installing the ladspa component failed"
    for file in lib/lv2/corvane.lv2/manifest.ttl lib/lv2/corvane.lv2/corvane.ttl lib/lv2/corvane.lv2/corvane.so \
        lib/ladspa/corvane.so share/doc/corvane/examples/corvane.conf; do
        [[ -f $prefix/$file ]] || fail "$file is not installed"
    done
    if command -v lv2ls >/dev/null; then
        [[ $(LV2_PATH=$prefix/lib/lv2 lv2ls) == "$uri" ]] || fail "lv2ls does not find the installed bundle"
    fi
    if command -v analyseplugin >/dev/null; then
        LADSPA_PATH=$prefix/lib/ladspa analyseplugin corvane >/dev/null || fail "the installed LADSPA plug-in does not load"
    fi
    echo "installed under $prefix: lib/lv2/corvane.lv2 and lib/ladspa/corvane.so"
    # The VST3 bundle and the CLAP plug-in, where this build makes them.
    local vst3
    [[ -d $build/lib/vst3/Corvane.vst3 ]] || return 0
    cmake --install "$build" --prefix "$prefix" --component vst3 >/dev/null || fail "installing the vst3 component failed"
    cmake --install "$build" --prefix "$prefix" --component clap >/dev/null || fail "installing the clap component failed"
    vst3=$(cd "$build/lib/vst3" && find Corvane.vst3 -type f)
    [[ -n $vst3 && -f $prefix/lib/vst3/$vst3 ]] || fail "the VST3 bundle is not installed as built ($vst3)"
    [[ -f $prefix/lib/clap/Corvane.clap ]] || fail "lib/clap/Corvane.clap is not installed"
    echo "and lib/vst3/$vst3 and lib/clap/Corvane.clap"
}

case $check in
validate | lv2info | lv2apply | lv2bench | analyseplugin | sox | gstreamer_lv2 | gstreamer_ladspa | ffmpeg_lv2 | ecasound | audacity | \
    pipewire | pipewire_without_plugin | install) "check_$check" ;;
*) fail "unknown check '$check'" ;;
esac

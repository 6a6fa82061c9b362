#!/usr/bin/env bash
# Real Linux hosts judge the LV2 and LADSPA plug-ins of this build, found through
# LV2_PATH and LADSPA_PATH pointed at the build tree (<build>/lib/lv2, <build>/lib/ladspa).
#
#   plugin-hosts.sh CHECK BUILD_DIR CORVANE_HOST BRIVO_LIBRARY SAME_SAMPLES WORK_DIR
#
# CHECK is one of: validate lv2info lv2apply lv2bench analyseplugin sox install. A missing
# host tool skips the check (exit 77) outside CI and fails it in CI, where
# scripts/setup.sh has installed them all.
set -uo pipefail

check=$1 build=$2 host=$3 library=$4 same=$5 work=$6
uri=https://www.halvex-audio.example/corvane
lv2_dir=$build/lib/lv2
ladspa_dir=$build/lib/ladspa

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
# and as sox's ladspa arguments (all seven, in port order: Enabled GainR GainL PanR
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

# A stereo 32-bit float file of 1 s, a tone per channel. sox makes it, so every
# sample also comes back unchanged through sox's own 32-bit integer samples.
make_input() {
    sox -n -r 44100 -c 2 -b 32 -e floating-point "$work/in.wav" synth 1 sine 440 sine 997 gain -10 ||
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
4 enabled Enabled 0.000000 1.000000 1.000000 toggled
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
	"Enabled" input, control, toggled, default 1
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
    host_render "$work/host.wav" "PanR=37.5 PanL=12.5"
    sox -D "$work/host.wav" "$work/host-through-sox.wav" || fail "sox could not read corvane-host's output"
    LADSPA_PATH=$ladspa_dir sox -D "$work/in.wav" "$work/ladspa.wav" ladspa corvane corvane ||
        fail "sox's ladspa effect failed with the defaults"
    echo -n "defaults: "
    "$same" "$work/host-through-sox.wav" "$work/ladspa.wav" || bad=$((bad + 1))
    [[ $bad -eq 0 ]] || fail "$bad renders differ from corvane-host's"
}

# What cmake --install puts in a prefix is where hosts look, and loads there.
check_install() {
    local prefix=$work/prefix file
    cmake --install "$build" --prefix "$prefix" --component lv2 >/dev/null || fail "installing the lv2 component failed"
    cmake --install "$build" --prefix "$prefix" --component ladspa >/dev/null ||
        fail "installing the ladspa component failed"
    for file in lib/lv2/corvane.lv2/manifest.ttl lib/lv2/corvane.lv2/corvane.ttl lib/lv2/corvane.lv2/corvane.so \
        lib/ladspa/corvane.so; do
        [[ -f $prefix/$file ]] || fail "$file is not installed"
    done
    if command -v lv2ls >/dev/null; then
        [[ $(LV2_PATH=$prefix/lib/lv2 lv2ls) == "$uri" ]] || fail "lv2ls does not find the installed bundle"
    fi
    if command -v analyseplugin >/dev/null; then
        LADSPA_PATH=$prefix/lib/ladspa analyseplugin corvane >/dev/null || fail "the installed LADSPA plug-in does not load"
    fi
    echo "installed under $prefix: lib/lv2/corvane.lv2 and lib/ladspa/corvane.so"
}

case $check in
validate | lv2info | lv2apply | lv2bench | analyseplugin | sox | install) "check_$check" ;;
*) fail "unknown check '$check'" ;;
esac

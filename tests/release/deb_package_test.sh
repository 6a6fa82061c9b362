#!/usr/bin/env bash
# Checks the Debian package as a user gets it: its metadata, maintainer scripts and file list,
# then its programs unpacked with dpkg-deb -x into a temporary root and run from there (a
# package of another architecture, arm64, under qemu-aarch64): the registration tool
# registers the package's plug-in library in a registry file of that root, and corvane-host
# renders its demonstration signal and a given WAV file (default settings) through it by
# class id. The LV2 bundle and the LADSPA plug-in are found by their hosts' tools through
# LV2_PATH and LADSPA_PATH pointing into that root, and Ardour's scanner indexes the VST3
# bundle (the machine's own architecture only: the tools cannot load another's plug-ins).
#
#   deb_package_test.sh <package.deb> <version> <input.wav> <output.wav>
#
# The exit status is non-zero when any check failed.
set -uo pipefail

[[ $# -eq 4 ]] || { echo "usage: deb_package_test.sh <package.deb> <version> <input.wav> <output.wav>" >&2; exit 2; }
package=$(realpath "$1")
version=$2
input=$3
output=$4

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

work=$(mktemp -d /tmp/corvane-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root

# --- Metadata: the control fields dpkg reads.
field() { dpkg-deb -f "$package" "$1"; }
[[ $(field Package) == corvane ]] || fail "Package is '$(field Package)', not corvane"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
arch=$(field Architecture)
[[ $arch == amd64 || $arch == arm64 ]] || fail "Architecture is '$arch', not amd64 or arm64"
[[ $(basename "$package") == "corvane_${version}_${arch}.deb" ]] || fail "the file is named $(basename "$package")"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not a name with an address"
depends=$(field Depends)
pass "metadata: corvane $version $arch, Depends: $depends"
# The programs find their libraries by run path: no maintainer script (no ldconfig) is needed.
control_members=$(dpkg-deb --ctrl-tarfile "$package" | tar -t | sed 's|^\./||' | awk 'NF' | sort | tr '\n' ' ')
[[ $control_members == "control md5sums " ]] || fail "the control archive holds $control_members, not only control and md5sums"

# The programs of another architecture run under its emulator, with its libraries.
run=()
triplet=
if [[ $arch != $(dpkg --print-architecture) ]]; then
    triplet=aarch64-linux-gnu
    run=(qemu-aarch64 -L "/usr/$triplet")
fi

# --- File list: exactly the programs, libraries, plug-ins and the PipeWire example, owned by
# root, with fixed modes. The VST3 bundle names its binary's folder after the processor.
vst3_arch=x86_64
[[ $arch == arm64 ]] && vst3_arch=aarch64
expected_files=(
    "drwxr-xr-x ./usr/" "drwxr-xr-x ./usr/bin/" "-rwxr-xr-x ./usr/bin/corvane-host" "-rwxr-xr-x ./usr/bin/corvane-regsvr"
    "drwxr-xr-x ./usr/lib/" "drwxr-xr-x ./usr/lib/corvane/"
    "-rw-r--r-- ./usr/lib/corvane/libBrivo.so" "-rw-r--r-- ./usr/lib/corvane/libcorvane_platform.so"
    "drwxr-xr-x ./usr/lib/lv2/" "drwxr-xr-x ./usr/lib/lv2/corvane.lv2/"
    "-rw-r--r-- ./usr/lib/lv2/corvane.lv2/corvane.so" "-rw-r--r-- ./usr/lib/lv2/corvane.lv2/manifest.ttl"
    "-rw-r--r-- ./usr/lib/lv2/corvane.lv2/corvane.ttl"
    "drwxr-xr-x ./usr/lib/ladspa/" "-rw-r--r-- ./usr/lib/ladspa/corvane.so"
    "drwxr-xr-x ./usr/lib/vst3/" "drwxr-xr-x ./usr/lib/vst3/Corvane.vst3/" "drwxr-xr-x ./usr/lib/vst3/Corvane.vst3/Contents/"
    "drwxr-xr-x ./usr/lib/vst3/Corvane.vst3/Contents/$vst3_arch-linux/"
    "-rw-r--r-- ./usr/lib/vst3/Corvane.vst3/Contents/$vst3_arch-linux/Corvane.so"
    "drwxr-xr-x ./usr/lib/clap/" "-rw-r--r-- ./usr/lib/clap/Corvane.clap"
    "drwxr-xr-x ./usr/share/" "drwxr-xr-x ./usr/share/doc/" "drwxr-xr-x ./usr/share/doc/corvane/"
    "-rw-r--r-- ./usr/share/doc/corvane/copyright" "-rw-r--r-- ./usr/share/doc/corvane/changelog.gz"
    "drwxr-xr-x ./usr/share/man/" "drwxr-xr-x ./usr/share/man/man1/"
    "-rw-r--r-- ./usr/share/man/man1/corvane-host.1.gz" "-rw-r--r-- ./usr/share/man/man1/corvane-regsvr.1.gz"
    "drwxr-xr-x ./usr/share/doc/corvane/examples/" "-rw-r--r-- ./usr/share/doc/corvane/examples/corvane.conf"
)
listing=$(dpkg-deb -c "$package")
while read -r mode owner _ _ _ path _; do
    [[ $owner == root/root ]] || fail "$path is owned by $owner"
    found=
    for entry in "${expected_files[@]}"; do
        [[ "$mode $path" == "$entry" ]] && found=yes
    done
    [[ -n $found ]] || fail "unexpected entry in the package: $mode $path"
done <<<"$listing"
for entry in "${expected_files[@]}"; do
    grep -qE "^${entry%% *} .* ${entry#* }\$" <<<"$listing" || fail "the package lacks $entry"
done
pass "file list: $(grep -c . <<<"$listing") entries"

dpkg-deb -x "$package" "$root" || { fail "dpkg-deb -x failed"; exit 1; }

# --- The binaries: no debug information, run paths inside the package, and every library
# they need from the system is in a package that Depends names.
elf_files=()
while IFS= read -r file; do
    [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] && elf_files+=("$file")
done < <(find "$root" -type f | sort)
system_libraries=()
for file in "${elf_files[@]}"; do
    name=${file#"$root"}
    if readelf -S --wide "$file" | grep -qE '\.debug_|\.zdebug_'; then fail "$name carries debug information"; fi
    runpath=$(readelf -d "$file" | sed -nE 's/.*\((RPATH|RUNPATH)\).*\[(.*)\]$/\2/p')
    if [[ -n $runpath && $runpath != '$ORIGIN'* ]]; then fail "$name has the run path $runpath"; fi
    # The libraries the file itself names (not theirs), where the loader finds them: for
    # another architecture, in the run path's folders of the root, then in that
    # architecture's library folders.
    if [[ -z $triplet ]]; then resolved=$(ldd "$file"); fi
    while read -r library; do
        if [[ -z $triplet ]]; then
            path=$(awk -v lib="$library" '$1 == lib && $2 == "=>" { print $3 }
                                           substr($1, length($1) - length(lib)) == "/" lib { print $1 }' <<<"$resolved")
        else
            path=
            for folder in ${runpath//:/ } "/lib/$triplet" "/usr/lib/$triplet"; do
                folder=${folder//'$ORIGIN'/$(dirname "$file")}
                if [[ -f $folder/$library ]]; then path=$(realpath -s "$folder/$library"); break; fi
            done
        fi
        if [[ -z $path || $path == not ]]; then
            fail "$name: $library is not found"
        elif [[ $path != "$root"/* ]]; then
            system_libraries+=("$path")
        fi
    done < <(readelf -d "$file" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]$/\1/p')
done
# The packages that hold them (dpkg may record a library under /lib or /usr/lib).
needed_packages=()
while IFS= read -r path; do
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr${path#/usr}" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null) ||
        { fail "the package needs $path, which no installed package holds"; continue; }
    needed_packages+=("${owner%%:*}")
done < <(printf '%s\n' "${system_libraries[@]}" | sort -u)
mapfile -t needed_packages < <(printf '%s\n' "${needed_packages[@]}" | sort -u)
# The package names of Depends, without versions and alternatives' bars.
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk 'NF { print $1 }')
for needed in "${needed_packages[@]}"; do
    grep -qxF "$needed" <<<"$depends_names" || fail "Depends does not name $needed"
done
pass "${#elf_files[@]} binaries stripped; libraries from ${needed_packages[*]}"

# --- Running the package: register in a registry of the temporary root, render by class id.
export CORVANE_REGISTRY=$root/registry.txt
unset LD_LIBRARY_PATH
library=$root/usr/lib/corvane/libBrivo.so
if "${run[@]}" "$root/usr/bin/corvane-regsvr" /s "$library"; then
    grep -qF "$library" "$CORVANE_REGISTRY" || fail "the registry does not name $library"
else
    fail "corvane-regsvr /s $library failed"
fi
demo=$work/demo.wav
if "${run[@]}" "$root/usr/bin/corvane-host" --quiet --demo "$demo"; then
    # The demonstration signal is 8 s of stereo at 48 kHz.
    frames=$(soxi -s "$demo" 2>/dev/null)
    channels=$(soxi -c "$demo" 2>/dev/null)
    [[ $frames == $((8 * 48000)) && $channels == 2 ]] ||
        fail "the demonstration has $frames frames of $channels channels, not $((8 * 48000)) of 2"
    peak=$(sox "$demo" -n stat 2>&1 | sed -nE 's/^Maximum amplitude: *//p')
    awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "the demonstration is silent (peak $peak)"
    pass "corvane-host rendered the demonstration by class id (peak $peak)"
else
    fail "corvane-host --demo failed"
fi
if "${run[@]}" "$root/usr/bin/corvane-host" --quiet "$input" "$output"; then
    pass "corvane-host rendered $(basename "$input") by class id"
else
    fail "corvane-host $input $output failed"
fi

# --- The plug-in formats, found by their hosts' tools through the usual search paths.
bundle=$root/usr/lib/lv2/corvane.lv2
if [[ -n $triplet ]]; then
    [[ -f $bundle/corvane.so && -f $root/usr/lib/ladspa/corvane.so ]] || fail "the package lacks a plug-in"
    pass "the $arch plug-ins are not loaded here: the hosts' tools are $(dpkg --print-architecture) programs"
elif [[ -d $bundle ]]; then
    mapfile -t uris < <(LV2_PATH=$root/usr/lib/lv2 lv2ls)
    [[ ${#uris[@]} -gt 0 ]] || fail "lv2ls finds no plug-in in $bundle"
    for uri in "${uris[@]}"; do
        if LV2_PATH=$root/usr/lib/lv2 lv2info "$uri" >"$work/lv2info.txt" 2>&1; then
            pass "lv2info finds $uri"
        else
            fail "lv2info $uri failed: $(tail -n 5 "$work/lv2info.txt")"
        fi
    done
else
    fail "the package holds no LV2 bundle (usr/lib/lv2/corvane.lv2)"
fi
# The VST3 bundle as Ardour's scanner indexes it, and the CLAP plug-in's one export.
vst3=$root/usr/lib/vst3/Corvane.vst3
if [[ -z $triplet && -x /usr/lib/ardour7/ardour-vst3-scanner ]]; then
    if HOME=$work XDG_CACHE_HOME=$work/cache LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner \
        -f -v "$vst3" >"$work/vst3.txt" 2>&1 && grep -q 'Found Plugin: Corvane' "$work/vst3.txt"; then
        pass "Ardour's VST3 scanner indexes ${vst3#"$root"}"
    else
        fail "Ardour's VST3 scanner does not index ${vst3#"$root"}: $(tail -n 5 "$work/vst3.txt")"
    fi
fi
clap=$root/usr/lib/clap/Corvane.clap
clap_exports=$(readelf --dyn-syms --wide "$clap" 2>/dev/null | awk '$5 == "GLOBAL" && $7 != "UND" { print $8 }' | sort -u)
if [[ $clap_exports == clap_entry ]]; then
    pass "${clap#"$root"} exports clap_entry alone"
else
    fail "${clap#"$root"} exports '$clap_exports', not clap_entry alone"
fi
ladspa=$(find "$root/usr/lib/ladspa" -name '*.so' 2>/dev/null | sort)
if [[ -n $triplet ]]; then
    :
elif [[ -n $ladspa ]]; then
    for plugin in $ladspa; do
        if LADSPA_PATH=$root/usr/lib/ladspa analyseplugin "$plugin" >"$work/ladspa.txt" 2>&1; then
            pass "analyseplugin reads ${plugin#"$root"}"
        else
            fail "analyseplugin ${plugin#"$root"} failed: $(tail -n 5 "$work/ladspa.txt")"
        fi
    done
else
    fail "the package holds no LADSPA plug-in (usr/lib/ladspa)"
fi

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "the package passed"

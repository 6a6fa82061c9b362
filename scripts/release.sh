#!/usr/bin/env bash
# Builds what ships, in Release, and writes the release files to dist/:
#
#   Corvane-<version>-win32.zip   BrivoSetup.exe, Brivo.dll, CorvaneHost.exe, README.txt (32-bit)
#   Corvane-<version>-win64.zip   the same, 64-bit
#   corvane_<version>_amd64.deb   the native flavour, made by CPack from what `cmake --install` installs
#   corvane_<version>_arm64.deb   the same for 64-bit ARM, cross-built (cmake/toolchains/aarch64.cmake)
#   SHA256SUMS                    the checksums of the four
#
#   scripts/release.sh
#
# The version is the product version of the library's version block (cmake/BrivoVersion.cmake).
# The same sources give the same bytes: every time stamp in the files (archive entries, PE
# headers, the package's files) is SOURCE_DATE_EPOCH, by default the time of the last commit;
# entries are sorted and permissions fixed; nothing shipped carries debug information.
#
# Builds: out/win32, out/win64 and out/arm64 are configured by their CMake presets, exactly as
# scripts/test.sh configures them, so that a test run's builds are reused, and only the shipped
# programs are built in them; out/release-native is a native Release build without tests (the
# release preset). BRIVO_OUT moves out/, BRIVO_DIST moves dist/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${BRIVO_OUT:-$root/out}
dist=${BRIVO_DIST:-$root/dist}
jobs=${BRIVO_JOBS:-2}
stage=$out/release-stage
logs=$out/logs

say() { printf '== %s\n' "$*"; }
die() { echo "release: $*" >&2; exit 1; }

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
        die "not a git checkout: set SOURCE_DATE_EPOCH to the release's time (seconds since 1970)"
fi
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || die "SOURCE_DATE_EPOCH is not a number of seconds: $SOURCE_DATE_EPOCH"
export SOURCE_DATE_EPOCH
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null) ]]; then
    echo "release: note: the working tree has uncommitted changes; the files are stamped with the last commit's time"
fi

"$root/scripts/setup.sh"

# configure_and_build <preset> <dir> <targets> [cmake arguments...]: <targets> is a
# space-separated list, or "all".
configure_and_build() {
    local preset=$1 dir=$2 targets=$3 log
    log=$logs/release-$(basename "$2")-configure.log
    shift 3
    say "build: $dir"
    cmake -S "$root" --preset "$preset" -B "$dir" "$@" >"$log" 2>&1 ||
        { tail -n 30 "$log"; die "configuring $dir failed (log: $log)"; }
    # shellcheck disable=SC2086 # the target list is split on purpose
    cmake --build "$dir" -j "$jobs" --target $targets
}

version_of() {
    local version
    version=$(cat "$1/packaging/version" 2>/dev/null) || die "$1 has no packaging/version: configure it again"
    echo "$version"
}

# pack_windows <flavour> <zip>: installs the flavour's shipped files, stripped, and zips them.
pack_windows() {
    local flavour=$1 zip=$2 files=$stage/$1
    say "pack: $(basename "$zip")"
    rm -rf "$files"
    cmake --install "$out/$flavour" --prefix "$files" --component windows --strip >/dev/null
    python3 "$root/scripts/make-zip.py" "$files" "$zip"
}

# deb_depends <installed root> <Debian architecture>: the Depends field for the ELF files under
# the root, as dpkg-shlibdeps finds them (for a cross build, among that architecture's
# packages); the private runtime in usr/lib/corvane belongs to the package itself.
deb_depends() {
    local root=$1 arch=$2 work file elf=()
    while IFS= read -r file; do
        [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] && elf+=("-e$file")
    done < <(find "$root" -type f | sort)
    [[ ${#elf[@]} -gt 0 ]] || die "no binaries in $root"
    # dpkg-shlibdeps wants a source package's debian/control, and resolves $ORIGIN from the
    # folder that holds DEBIAN.
    work=$stage/shlibdeps-$arch
    rm -rf "$work" && mkdir -p "$work/debian" "$root/DEBIAN" && : >"$work/debian/control"
    (cd "$work" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O --ignore-missing-info -l"$root/usr/lib/corvane" "${elf[@]}") |
        sed -n 's/^shlibs:Depends=//p'
    rm -rf "$root/DEBIAN"
}

# pack_deb <build> <package file> <Debian architecture>: the package CPack makes of what the
# build installs, with the dependencies deb_depends finds.
pack_deb() {
    local build=$1 name=$2 arch=$3 files=$stage/deb-$3 depends log=$logs/release-cpack-$3.log
    say "pack: $name"
    rm -rf "$files"
    cmake --install "$build" --prefix "$files/usr" >/dev/null
    depends=$(deb_depends "$files" "$arch")
    [[ -n $depends ]] || die "dpkg-shlibdeps found no dependencies for $name"
    rm -rf "$build/package"
    cpack --config "$build/CPackConfig.cmake" -B "$build/package" -D "CPACK_DEBIAN_PACKAGE_DEPENDS=$depends" >"$log" 2>&1 ||
        { tail -n 30 "$log"; die "cpack failed (log: $log)"; }
    [[ -f $build/package/$name ]] || die "cpack wrote no $name (log: $log)"
    cp "$build/package/$name" "$dist/"
    touch -d "@$SOURCE_DATE_EPOCH" "$dist/$name"
}

# The Windows flavours as the test stages configure them (Release; the win32 build without tests).
mkdir -p "$logs"
configure_and_build win32 "$out/win32" all
configure_and_build win64 "$out/win64" "Brivo BrivoSetup corvane_host corvane_dpf-vst3 corvane_dpf_clap" \
    -DBRIVO_NATIVE_BUILD="$out/native"
# The run paths are the installed ones ($ORIGIN-relative) from the start, so that the binaries do
# not depend on where the build directory is.
configure_and_build release "$out/release-native" all
# arm64 as the arm64 test stage configures it: only what the package installs is built here.
configure_and_build arm64 "$out/arm64" corvane_packaged

version=$(version_of "$out/release-native")
for flavour in win32 win64 arm64; do
    [[ $(version_of "$out/$flavour") == "$version" ]] || die "out/$flavour was configured for another version: build it again"
done

mkdir -p "$dist" "$stage"
names=("Corvane-$version-win32.zip" "Corvane-$version-win64.zip" "corvane_${version}_amd64.deb"
       "corvane_${version}_arm64.deb")
# Only the files this script writes are replaced; anything else in dist/ is left alone.
rm -f "$dist"/Corvane-*-win32.zip "$dist"/Corvane-*-win64.zip "$dist"/corvane_*_amd64.deb "$dist"/corvane_*_arm64.deb \
    "$dist/SHA256SUMS"

pack_windows win32 "$dist/${names[0]}"
pack_windows win64 "$dist/${names[1]}"

pack_deb "$out/release-native" "${names[2]}" amd64
pack_deb "$out/arm64" "${names[3]}" arm64

(cd "$dist" && sha256sum "${names[@]}" >SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$dist/SHA256SUMS"
say "release $version in $dist:"
(cd "$dist" && ls -l "${names[@]}" SHA256SUMS)

#!/usr/bin/env bash
# Installs with apt-get the Debian packages listed in scripts/debian-packages.txt that are
# not installed yet; does nothing (and needs no network) when all are there.
#
#   scripts/setup.sh        every package the build, the tests and the releases need
#   scripts/setup.sh run    only those marked "run": what the main job builds and runs with
set -euo pipefail

list=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/debian-packages.txt
case ${1:-all} in
    all) marked='' ;;
    run) marked=run ;;
    *) echo "setup: unknown package set '$1' (all or run)" >&2; exit 2 ;;
esac

# A name without an architecture means the machine's own (or an architecture-independent
# package): the same library may also be installed for another architecture.
is_installed() {
    local arch=${1##*:}
    [[ $1 == *:* ]] || arch=$(dpkg --print-architecture)
    dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$1" 2>/dev/null |
        grep -qE "^($arch|all) installed\$"
}

mapfile -t wanted < <(sed -e 's/#.*//' "$list" | awk -v marked="$marked" 'NF && (marked == "" || $2 == marked) { print $1 }')
missing=()
for package in "${wanted[@]}"; do
    is_installed "$package" || missing+=("$package")
done

if [[ ${#missing[@]} -eq 0 ]]; then
    echo "setup: all ${#wanted[@]} packages are installed"
    exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi

# A package of another architecture (name:arch) needs that architecture added to dpkg first.
native_arch=$(dpkg --print-architecture)
for package in "${missing[@]}"; do
    [[ $package == *:* ]] || continue
    arch=${package##*:}
    if [[ $arch != "$native_arch" ]] && ! dpkg --print-foreign-architectures | grep -qxF "$arch"; then
        echo "setup: adding the $arch architecture to dpkg"
        "${as_root[@]}" dpkg --add-architecture "$arch"
    fi
done

echo "setup: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"

still_missing=()
for package in "${missing[@]}"; do
    is_installed "$package" || still_missing+=("$package")
done
if [[ ${#still_missing[@]} -ne 0 ]]; then
    echo "setup: still not installed: ${still_missing[*]}" >&2
    exit 1
fi

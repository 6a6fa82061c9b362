#!/usr/bin/env bash
# Registers the win64 Brivo.dll with the system's regsvr32 in a Wine prefix, checks the
# registry entries with the system's reg tool, creates the filter by class id from a
# separate program, then unregisters and checks that the entries are gone.
#
#   registration_test.sh <Brivo.dll> <create-by-class-id.exe> <wine-emulator.sh>
#
# The prefix is BRIVO_WINEPREFIX (CTest sets it to the build's); Wine is started and the
# prefix made through scripts/wine-emulator.sh, which owns the prefix's lock.
set -euo pipefail

[[ $# -eq 3 ]] || { echo "usage: registration_test.sh <Brivo.dll> <create-by-class-id.exe> <wine-emulator.sh>" >&2; exit 2; }
library=$(realpath "$1")
creator=$(realpath "$2")
emulator=$(realpath "$3")
prefix=${BRIVO_WINEPREFIX:?set BRIVO_WINEPREFIX to the Wine prefix to use}

filter='{D279BAC6-EC61-4130-ABA4-23D774846F60}'
page='{4C2B3C5C-DA5B-4F44-A921-DE74FA588FB8}'
# Wine maps drive Z: to the root of the file system.
library_windows="Z:${library//\//\\}"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$emulator" --start
system32=$prefix/drive_c/windows/system32

# run <program in system32> [args...]: the system's own tool, through the shared wrapper.
run() {
    local program=$1
    shift
    "$emulator" "$system32/$program" "$@"
}

# query <key> [reg query options...]: the tool's output with Windows line ends removed, or
# nothing when the key or value is missing.
query() {
    run reg.exe query "$@" 2>/dev/null | tr -d '\r' || true
}

# The registration's three keys, each read with its subkeys by one reg query /s (one program
# start per key instead of one per value), once they are written.
declare -A trees=()
read_trees() {
    local top
    for top in "HKCR\\CLSID\\$filter" "HKCR\\CLSID\\$page" "HKCR\\CakewalkPlugIns\\$filter"; do
        trees[$top]=$(query "$top" /s)
    done
}

# expect_value <key> <value name, or "" for the default value> <type> <data>: the value
# reads back as type and data in reg query's listing of the key.
expect_value() {
    local key=$1 name=${2:-(Default)} type=$3 data=$4 top listing="" line
    for top in "${!trees[@]}"; do
        [[ $key == "$top" || $key == "$top"\\* ]] && listing=${trees[$top]}
    done
    # The key's block: its full name on a line of its own, then one line per value, up to a blank line.
    # (Through the environment: awk would read backslashes in -v values as escapes.)
    line=$(KEY="HKEY_CLASSES_ROOT${key#HKCR}" NAME=$name awk '
        BEGIN { key = ENVIRON["KEY"]; name = ENVIRON["NAME"] }
        $0 == key { inside = 1; next }
        inside && $0 == "" { exit }
        inside && index($0, "    " name "    ") == 1 { print; exit }' <<<"$listing")
    if ! grep -qE "^[[:space:]]+[^[:space:]].*[[:space:]]$type([[:space:]]+(.*))?\$" <<<"$line" ||
        [[ $(sed -nE "s/^[[:space:]]+.*[[:space:]]$type([[:space:]]+(.*))?\$/\\2/p" <<<"$line") != "$data" ]]; then
        fail "$key ${2:-(default value)}: expected $type \"$data\", reg query shows: ${line:-nothing}"
    fi
}

expect_missing() {
    if run reg.exe query "$1" >/dev/null 2>&1; then
        fail "$1 is still there"
    fi
}

if ! run regsvr32.exe /s "$library_windows"; then
    fail "regsvr32 /s $library_windows failed"
fi

read_trees
expect_value "HKCR\\CLSID\\$filter" "" REG_SZ "Corvane"
expect_value "HKCR\\CLSID\\$filter\\InprocServer32" "" REG_SZ "$library_windows"
expect_value "HKCR\\CLSID\\$filter\\InprocServer32" ThreadingModel REG_SZ "Both"
expect_value "HKCR\\CLSID\\$page" "" REG_SZ "Brivo Properties"
expect_value "HKCR\\CLSID\\$page\\InprocServer32" "" REG_SZ "$library_windows"
expect_value "HKCR\\CLSID\\$page\\InprocServer32" ThreadingModel REG_SZ "Both"
expect_value "HKCR\\CakewalkPlugIns\\$filter" Description REG_SZ "Corvane"
expect_value "HKCR\\CakewalkPlugIns\\$filter" HelpFilePath REG_SZ ""
expect_value "HKCR\\CakewalkPlugIns\\$filter" HelpFileTopic REG_SZ ""

if ! "$emulator" "$creator"; then
    fail "the filter could not be created by class id"
fi

if ! run regsvr32.exe /u /s "$library_windows"; then
    fail "regsvr32 /u /s $library_windows failed"
fi
expect_missing "HKCR\\CLSID\\$filter"
expect_missing "HKCR\\CLSID\\$page"
expect_missing "HKCR\\CakewalkPlugIns\\$filter"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "registered, created by class id and unregistered under Wine"

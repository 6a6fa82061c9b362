#!/usr/bin/env python3
"""Checks Windows binaries as a machine with nothing else installed sees them, with the
cross toolchain's objdump.

    windows_binaries_test.py format  --objdump OBJDUMP --magic PE32|PE32+ BINARY...
    windows_binaries_test.py exports --objdump OBJDUMP --names LIST LIBRARY
    windows_binaries_test.py imports --objdump OBJDUMP BINARY...
    windows_binaries_test.py debug   --objdump OBJDUMP BINARY...

format:  every binary carries the flavour's PE magic;
exports: the library exports exactly the names of LIST (one a line, # starts a comment),
         undecorated (no @N on 32-bit);
imports: every binary imports only libraries every Windows installation has (the compiler's
         runtime is linked in statically, so nothing needs to be shipped beside a binary);
debug:   no binary carries debug information.

A BINARY of the form @FILE names a file that lists binaries, one a line: the binaries a build
can make. Those not built are left out; the check fails when none of them is there.
"""
import argparse
import os
import re
import subprocess
import sys

SYSTEM_LIBRARIES = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "version.dll", "winmm.dll",
}


def binaries_of(arguments):
    """The binaries named, with the built ones of each @FILE list."""
    binaries = []
    for argument in arguments:
        if argument.startswith("@"):
            try:
                with open(argument[1:]) as listing:
                    listed = [line.strip() for line in listing if line.strip()]
            except OSError as error:
                sys.exit(f"no list of binaries: {error}")
            binaries += [path for path in listed if os.path.isfile(path)]
        else:
            binaries.append(argument)
    if not binaries:
        sys.exit("no Windows binaries to check: build them first")
    return binaries


def objdump(tool, option, binary):
    result = subprocess.run([tool, option, binary], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{tool} {option} {binary} failed: {result.stderr.strip()}")
    return result.stdout


# Each check yields its failures, then what it found when there were none.
def check_format(args, binaries):
    for binary in binaries:
        magic = re.search(r"^Magic\s.*\((PE32\+?)\)", objdump(args.objdump, "-p", binary), re.M)
        if not magic or magic.group(1) != args.magic:
            yield f"{binary} is not {args.magic}"
    yield f"{len(binaries)} binaries are {args.magic}"


def check_exports(args, binaries):
    with open(args.names) as listing:
        expected = sorted(line.strip() for line in listing if line.strip() and not line.startswith("#"))
    for binary in binaries:
        # The names of the export table: they must be the listed ones and no others.
        table = objdump(args.objdump, "-p", binary).split("[Ordinal/Name Pointer] Table", 1)
        listed = sorted(re.findall(r"^\s*\[\s*\d+\] (\S+)$", table[1].split("\n\n", 1)[0], re.M)) if len(table) > 1 else []
        if listed != expected:
            yield f"{binary} exports [{' '.join(listed)}], not exactly [{' '.join(expected)}] undecorated"
    yield f"{' '.join(os.path.basename(b) for b in binaries)} exports exactly {' '.join(expected)}"


def check_imports(args, binaries):
    for binary in binaries:
        for library in re.findall(r"^\s*DLL Name: (.*)$", objdump(args.objdump, "-p", binary), re.M):
            if library.strip().lower() not in SYSTEM_LIBRARIES:
                yield f"{binary} imports {library.strip()}, which is not a Windows system library"
    yield f"{len(binaries)} binaries import only system libraries"


def check_debug(args, binaries):
    for binary in binaries:
        if re.search(r"\s\.(z)?debug_", objdump(args.objdump, "-h", binary)):
            yield f"{binary} carries debug information"
    yield f"{len(binaries)} binaries carry no debug information"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("check", choices=("format", "exports", "imports", "debug"))
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--magic", choices=("PE32", "PE32+"))
    parser.add_argument("--names", help="the export list")
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    if args.check == "format" and not args.magic or args.check == "exports" and not args.names:
        parser.error(f"{args.check} needs {'--magic' if args.check == 'format' else '--names'}")
    check = {"format": check_format, "exports": check_exports, "imports": check_imports, "debug": check_debug}
    *failures, found = check[args.check](args, binaries_of(args.binaries))
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(found)


if __name__ == "__main__":
    main()

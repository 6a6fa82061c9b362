#!/usr/bin/env python3
"""Zips the files of a folder so that the same files always give the same archive bytes.

    make-zip.py FOLDER ARCHIVE.zip

Entries are in sorted order, dated SOURCE_DATE_EPOCH (UTC; zip dates start in 1980),
marked 0755 for programs and libraries and 0644 otherwise, and deflated at level 9.
"""
import os
import sys
import time
import zipfile

EXECUTABLE_SUFFIXES = (".exe", ".dll")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-zip.py FOLDER ARCHIVE.zip")
    folder, archive = sys.argv[1], sys.argv[2]
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch is None or not epoch.isdigit():
        sys.exit("make-zip: set SOURCE_DATE_EPOCH to the release's time in seconds")
    date = max(time.gmtime(int(epoch))[:6], (1980, 1, 1, 0, 0, 0))

    names = []
    for parent, dirs, files in os.walk(folder):
        dirs.sort()
        for name in files:
            names.append(os.path.relpath(os.path.join(parent, name), folder).replace(os.sep, "/"))
    if not names:
        sys.exit(f"make-zip: {folder} holds no files")

    partial = archive + ".partial"
    with zipfile.ZipFile(partial, "w") as output:
        for name in sorted(names):
            entry = zipfile.ZipInfo(name, date_time=date)
            entry.create_system = 3  # permissions in Unix form
            mode = 0o755 if name.lower().endswith(EXECUTABLE_SUFFIXES) else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as source:
                output.writestr(entry, source.read(), compresslevel=9)
    os.replace(partial, archive)
    os.utime(archive, (int(epoch), int(epoch)))


if __name__ == "__main__":
    main()

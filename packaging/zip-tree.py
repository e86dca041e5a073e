#!/usr/bin/python3
"""Writes directory trees into a zip file whose bytes depend on the trees alone.

    zip-tree.py ZIP DIR EPOCH [DIR...]

The entries are each DIR itself (under its own name) and everything below it,
all sorted by path, directories included; no two DIRs may have one name. Every entry carries the time EPOCH (seconds since
1970, UTC; zip stores it in two-second steps) and a fixed Unix mode: 0755 for
directories and for files with an execute bit, 0644 for other files. Nothing of
the machine, the user or the time of packing enters the file.
"""
import os
import stat
import sys
import time
import zipfile
from pathlib import Path

# Zip times cannot be earlier than 1980.
ZIP_EPOCH = 315532800


def entries(top):
    """(path in the zip, path on disk) for top and all below it, sorted."""
    found = [(top.name + "/", top)]
    for path in top.rglob("*"):
        if path.is_symlink() or not (path.is_dir() or path.is_file()):
            raise ValueError(f"{path}: only plain files and directories are packed")
        name = path.relative_to(top.parent).as_posix()
        found.append((name + "/" if path.is_dir() else name, path))
    return sorted(found)


def zip_info(name, path, when):
    info = zipfile.ZipInfo(name, date_time=when)
    info.create_system = 3  # Unix: unzip restores the modes below
    executable = path.is_dir() or os.stat(path).st_mode & (stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    mode = 0o755 if executable else 0o644
    info.external_attr = ((stat.S_IFDIR if path.is_dir() else stat.S_IFREG) | mode) << 16
    if path.is_dir():
        info.external_attr |= 0x10  # the MS-DOS directory flag
    else:
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    out, epoch = Path(argv[1]), argv[3]
    tops = [Path(argv[2])] + [Path(arg) for arg in argv[4:]]
    try:
        when = time.gmtime(max(int(epoch), ZIP_EPOCH))[:6]
    except ValueError:
        print(f"zip-tree.py: EPOCH {epoch!r} is not a number of seconds", file=sys.stderr)
        return 2
    partial = out.with_name(out.name + ".partial")
    try:
        for top in tops:
            if not top.is_dir():
                raise ValueError(f"{top}: not a directory")
        if len({top.name for top in tops}) != len(tops):
            raise ValueError("two directories of one name: " + " ".join(map(str, tops)))
        with zipfile.ZipFile(partial, "w") as archive:
            for name, path in sorted(entry for top in tops for entry in entries(top)):
                info = zip_info(name, path, when)
                archive.writestr(info, b"" if path.is_dir() else path.read_bytes(), compresslevel=9)
        partial.replace(out)
    except (OSError, ValueError) as error:
        partial.unlink(missing_ok=True)
        print(f"zip-tree.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

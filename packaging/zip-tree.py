#!/usr/bin/python3
"""Writes a directory tree into a zip file whose bytes depend on the tree alone.

    zip-tree.py [--contents] ZIP DIR EPOCH

The entries are DIR itself (under its own name) and everything below it, sorted
by path, directories included; with --contents, only what DIR holds, each under
its path below DIR. Every entry carries the time EPOCH (seconds since 1970, UTC;
zip stores it in two-second steps) and a fixed Unix mode: 0755 for directories
and for files with an execute bit, 0644 for other files. Nothing of the
machine, the user or the time of packing enters the file.
"""
import os
import stat
import sys
import time
import zipfile
from pathlib import Path

# Zip times cannot be earlier than 1980.
ZIP_EPOCH = 315532800


def entries(top, contents):
    """(path in the zip, path on disk) for top (unless only its contents are
    packed) and all below it, sorted."""
    base = top if contents else top.parent
    found = [] if contents else [(top.name + "/", top)]
    for path in top.rglob("*"):
        if path.is_symlink() or not (path.is_dir() or path.is_file()):
            raise ValueError(f"{path}: only plain files and directories are packed")
        name = path.relative_to(base).as_posix()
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
    contents = "--contents" in argv[1:2]
    args = argv[2:] if contents else argv[1:]
    if len(args) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    out, top, epoch = Path(args[0]), Path(args[1]), args[2]
    try:
        when = time.gmtime(max(int(epoch), ZIP_EPOCH))[:6]
    except ValueError:
        print(f"zip-tree.py: EPOCH {epoch!r} is not a number of seconds", file=sys.stderr)
        return 2
    partial = out.with_name(out.name + ".partial")
    try:
        if not top.is_dir():
            raise ValueError(f"{top}: not a directory")
        with zipfile.ZipFile(partial, "w") as archive:
            for name, path in entries(top, contents):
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

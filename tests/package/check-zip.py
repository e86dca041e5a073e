#!/usr/bin/python3
"""Checks that a zip file's bytes can depend on nothing but what it holds.

    check-zip.py ZIP EPOCH TOP...

Every entry lies under one of the TOP/ directories, each TOP has entries, the entries are sorted by name, each carries the
time EPOCH (UTC, in zip's two-second steps), a Unix mode of 0755 or 0644 and no
extra field, in which zip tools keep the packing machine's times and user ids.
"""
import stat
import sys
import time
import zipfile


def problems(path, epoch, tops):
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
    names = [info.filename for info in infos]
    if names != sorted(names):
        yield "the entries are not sorted by name"
    for top in tops:
        if not any(name.startswith(top + "/") for name in names):
            yield f"nothing lies under {top}/"
    when = time.gmtime(epoch - epoch % 2)[:6]
    for info in infos:
        mode = info.external_attr >> 16
        if not any(info.filename.startswith(top + "/") for top in tops):
            yield f"{info.filename} lies outside {', '.join(top + '/' for top in tops)}"
        if info.date_time != when:
            yield f"{info.filename} is dated {info.date_time}, not {when}"
        if info.create_system != 3 or stat.S_IMODE(mode) not in (0o755, 0o644):
            yield f"{info.filename} has mode {stat.S_IMODE(mode):o} from system {info.create_system}"
        if info.extra:
            yield f"{info.filename} carries an extra field"


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    tops = argv[3:]
    found = list(problems(argv[1], int(argv[2]), tops))
    for problem in found:
        print(f"FAIL: {argv[1]}: {problem}")
    if not found:
        under = ", ".join(top + "/" for top in tops)
        print(f"ok: {argv[1]}: entries under {under}, sorted, dated {argv[2]}, modes 0755 and 0644")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The code links of a page under docs/ still point where the page says.

A link [`name`](../path#L12) must reach a line of path that holds name, and a link
[file.h:12](../path#L12) a line that exists; every linked file or folder must be
there. A link that has drifted is named with what its line holds now.
    check-links.py SOURCE_DIR PAGE...
"""
import pathlib
import re
import sys

LINK = re.compile(r"\[([^\]]+)\]\((\.\./[^)#\s]+)(?:#L(\d+))?\)")


def check(page: pathlib.Path) -> list[str]:
    faults = []
    for text, target, line in LINK.findall(page.read_text(encoding="utf-8")):
        path = (page.parent / target).resolve()
        where = f"{page.name}: [{text}]({target}{'#L' + line if line else ''})"
        if not path.exists():
            faults.append(f"{where}: no such file")
            continue
        if not line:
            continue
        lines = path.read_text(encoding="utf-8").split("\n")
        number = int(line)
        if number > len(lines):
            faults.append(f"{where}: the file has {len(lines)} lines")
            continue
        name = text.strip("`")
        if text.startswith("`") and name not in lines[number - 1]:
            faults.append(f"{where}: line {number} holds {lines[number - 1].strip()!r}, not {name}")
    return faults


def main() -> int:
    source = pathlib.Path(sys.argv[1])
    faults = [fault for page in sys.argv[2:] for fault in check(source / page)]
    for fault in faults:
        print(fault)
    print(f"{len(faults)} drifted links" if faults else "every link points where the page says")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

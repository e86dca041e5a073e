#!/usr/bin/env python3
"""Checks quillmere-render's man page against its --help: the page holds a
section for every command, with each of the command's options and each of its
examples, an example on lines of its own (not run into the next).

    check-man-page.py PAGE TOOL

PAGE is the page's source (a .1, or the .1.gz a package installs); it is read
as man shows it, on lines wide enough that no example is broken. Exits 77
when man is not installed.
"""
import os
import re
import shutil
import subprocess
import sys

COMMANDS = ["", "response", "test-recording", "hum", "params", "pipewire"]


def rendered(page):
    result = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                            env=dict(os.environ, MANWIDTH="400", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8"))
    if result.returncode != 0:
        sys.exit(f"FAIL: man cannot show {page}: {result.stderr.strip()}")
    return re.sub(r".\x08", "", result.stdout)  # no overstrikes of bold text


def sections(text):
    """The page's top-level sections by heading: a line that starts a column 0."""
    found, heading = {}, None
    for line in text.splitlines():
        if line and not line[0].isspace():
            heading = line.strip()
            found.setdefault(heading, [])
        elif heading is not None:
            found[heading].append(" ".join(line.split()))
    return found


def helped(tool, command):
    args = [tool] + ([command] if command else []) + ["--help"]
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def main():
    page, tool = sys.argv[1:3]
    if shutil.which("man") is None:
        print("SKIP: man is not installed (Debian package man-db)")
        sys.exit(77)
    text = sections(rendered(page))
    problems = []
    for command in COMMANDS:
        where = command.upper() if command else "OPTIONS"
        examples_where = where if command else "EXAMPLES"
        lines = text.get(where)
        if lines is None:
            problems.append(f"no section {where} for {'quillmere-render ' + command}")
            continue
        body = "\n".join(lines) + "\n"
        help_text = helped(tool, command)
        for option in sorted(set(re.findall(r"^  (?:-\w,)?(--[a-z][a-z0-9-]*)", help_text, re.M))):
            if not re.search(r"(^|[\s,])" + re.escape(option) + r"\b", body, re.M):
                problems.append(f"{where}: the option {option} is missing")
        examples = [" ".join(line.split()) for line in help_text.splitlines()
                    if line.startswith("  quillmere-render") or line.startswith("  sox ")]
        shown = text.get(examples_where, [])
        for example in examples:
            if example not in shown:
                problems.append(f"{examples_where}: the example '{example}' is not on lines of its own")
    for problem in problems:
        print(f"FAIL: {problem}")
    if problems:
        sys.exit(1)
    print(f"ok: {page} holds every command, its options and its examples, each on lines of its own")


if __name__ == "__main__":
    main()

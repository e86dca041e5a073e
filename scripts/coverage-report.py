#!/usr/bin/env python3
"""Prints the lines and branches of src/ that no test reaches.

    coverage-report.py LLVM_COV PROFDATA SOURCE_ROOT BUILD_DIR OBJECT...

The objects are the instrumented programs and the module file that ran the
tests; PROFDATA is their merged counters. A tool for reading, with no
threshold: it exits non-zero only when llvm-cov fails. A source file of src/
that the build did not compile (the other platforms' code; its
compile_commands.json tells) is named as not built here.
"""
import json
import os
import subprocess
import sys


def export(llvm_cov, profdata, objects, form):
    command = [llvm_cov, "export", f"-format={form}", f"-instr-profile={profdata}", objects[0]]
    for extra in objects[1:]:
        command += ["-object", extra]
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def unreached_lines(lcov, src):
    """{file: [line, ...]} of the lines whose count is 0, from the lcov export."""
    lines, current = {}, None
    for record in lcov.splitlines():
        if record.startswith("SF:"):
            path = os.path.realpath(record[3:])
            current = lines.setdefault(path, []) if path.startswith(src) else None
        elif record.startswith("DA:") and current is not None:
            line, count = record[3:].split(",")[:2]
            if int(count) == 0:
                current.append(int(line))
    return lines


def untaken_branches(report, src):
    """{file: {(line, column, end line, end column): (true count, false count)}}.

    A branch that several programs hold (a header's inline code) is summed."""
    branches = {}
    for data in report["data"]:
        for entry in data["files"]:
            path = os.path.realpath(entry["filename"])
            if not path.startswith(src):
                continue
            seen = branches.setdefault(path, {})
            for branch in entry.get("branches", []):
                where = tuple(branch[0:4])
                taken, not_taken = seen.get(where, (0, 0))
                seen[where] = (taken + branch[4], not_taken + branch[5])
    return branches


def condition_text(source, where):
    line, column, end_line, end_column = where
    if line != end_line:
        return source[line - 1][column - 1:].strip() + " ..."
    return source[line - 1][column - 1:end_column - 1]


def main():
    llvm_cov, profdata, root, build = sys.argv[1:5]
    objects = sys.argv[5:]
    src = os.path.realpath(os.path.join(root, "src")) + os.sep
    lines = unreached_lines(export(llvm_cov, profdata, objects, "lcov"), src)
    branches = untaken_branches(json.loads(export(llvm_cov, profdata, objects, "text")), src)

    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as commands:
        compiled = {os.path.realpath(os.path.join(c["directory"], c["file"])) for c in json.load(commands)}
    unbuilt = []
    for folder, _, names in os.walk(src):
        for name in names:
            path = os.path.join(folder, name)
            if name.endswith(".cpp") and path not in compiled:
                unbuilt.append(os.path.relpath(path, root))

    line_total = branch_total = 0
    for path in sorted(set(lines) | set(branches)):
        source = open(path, encoding="utf-8").read().splitlines()
        shown = os.path.relpath(path, root)
        for line in sorted(lines.get(path, [])):
            print(f"{shown}:{line}: line not reached: {source[line - 1].strip()}")
            line_total += 1
        for where, (taken, not_taken) in sorted(branches.get(path, {}).items()):
            if taken and not_taken:
                continue
            never = "never reached" if not (taken or not_taken) else "never true" if not taken else "never false"
            print(f"{shown}:{where[0]}:{where[1]}: branch {never}: {condition_text(source, where)}")
            branch_total += 1
    for path in sorted(unbuilt):
        print(f"{path}: not built here")
    print(f"coverage: {line_total} lines and {branch_total} branch directions of src/ not reached")


if __name__ == "__main__":
    main()

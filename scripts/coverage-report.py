#!/usr/bin/env python3
"""Prints the lines and branches of src/ and tools/ that no test reaches.

    coverage-report.py LLVM_COV PROFDATA SOURCE_ROOT BUILD_DIR OBJECT...

The objects are the instrumented programs and the module file that ran the
tests; PROFDATA is their merged counters. A tool for reading, with no
threshold: it exits non-zero only when llvm-cov fails. A source file of the
folders that the build did not compile (the other platforms' code; its
compile_commands.json tells) is named as not built here, and one it compiled
without counters (the programs the build runs, such as write_moduleinfo) as
not counted. Each folder ends with its own count.
"""
import json
import os
import subprocess
import sys

# The folders reported, each on its own: the plug-in, and the host library and
# quillmere-render beside it.
FOLDERS = ("src", "tools")


def export(llvm_cov, profdata, objects, form):
    command = [llvm_cov, "export", f"-format={form}", f"-instr-profile={profdata}", objects[0]]
    for extra in objects[1:]:
        command += ["-object", extra]
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def unreached_lines(lcov, roots):
    """{file: [line, ...]} of the lines whose count is 0, from the lcov export."""
    lines, current = {}, None
    for record in lcov.splitlines():
        if record.startswith("SF:"):
            path = os.path.realpath(record[3:])
            current = lines.setdefault(path, []) if path.startswith(roots) else None
        elif record.startswith("DA:") and current is not None:
            line, count = record[3:].split(",")[:2]
            if int(count) == 0:
                current.append(int(line))
    return lines


def untaken_branches(report, roots):
    """{file: {(line, column, end line, end column): (true count, false count)}}.

    A branch that several programs hold (a header's inline code) is summed."""
    branches = {}
    for data in report["data"]:
        for entry in data["files"]:
            path = os.path.realpath(entry["filename"])
            if not path.startswith(roots):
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


def uncounted_sources(folder, compiled, root):
    """The .cpp files under folder that the build did not compile with counters,
    each with why: (path, "not built here" or "not counted")."""
    uncounted = []
    for directory, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(directory, name)
            if name.endswith(".cpp") and not compiled.get(path):
                uncounted.append((os.path.relpath(path, root), "not counted" if path in compiled else "not built here"))
    return sorted(uncounted)


def report_folder(folder, root, lines, branches, compiled):
    """Prints what no test reaches under folder, and its count."""
    line_total = branch_total = 0
    for path in sorted(p for p in set(lines) | set(branches) if p.startswith(folder)):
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
    for path, why in uncounted_sources(folder, compiled, root):
        print(f"{path}: {why}")
    name = os.path.relpath(folder, root) + "/"
    print(f"coverage: {line_total} lines and {branch_total} branch directions of {name} not reached")


def main():
    llvm_cov, profdata, root, build = sys.argv[1:5]
    objects = sys.argv[5:]
    folders = tuple(os.path.realpath(os.path.join(root, f)) + os.sep for f in FOLDERS)
    lines = unreached_lines(export(llvm_cov, profdata, objects, "lcov"), folders)
    branches = untaken_branches(json.loads(export(llvm_cov, profdata, objects, "text")), folders)

    # Each compiled file, and whether it was compiled with counters.
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as commands:
        compiled = {}
        for command in json.load(commands):
            path = os.path.realpath(os.path.join(command["directory"], command["file"]))
            compiled[path] = compiled.get(path, False) or "-fcoverage-mapping" in command["command"]
    for folder in folders:
        report_folder(folder, root, lines, branches, compiled)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The instructions each format's process call adds around the engine, counted.

At 32 samples and more the frame of a process call costs less time than a
machine's noise shows, so timings alone cannot tell the CLAP call from the VST3
one there. callgrind counts instructions, the same for the same program and
input on every run: this runs each process benchmark of qm_bench under it and
prints, per call, the instructions of the call, of the engine inside it, and of
the frame (the difference).

    bench/frame_instructions.py build/bench/bench/qm_bench [BLOCK...]

BLOCK are block sizes (default 32 512). Needs valgrind (callgrind_annotate).
"""
import os
import re
import subprocess
import sys
import tempfile

# The benchmarks, each with the function that is its format's process call.
CALLS = [
    ("processOnly", "pluginProcess"),
    ("clapProcessOnly", "clapProcess"),
    ("processAutomated", "pluginProcess"),
    ("clapProcessAutomated", "clapProcess"),
]
# The engine's work inside the call: the instance core's filtering, which for
# every block a host sends is the engine's call and a test of the count.
ENGINE = "coreFilter"

# A line of callgrind_annotate --tree=calling: the cost, its share, "*" for the
# function itself or ">" for one it calls, the function's name, and the calls.
LINE = re.compile(r"\s*([\d,]+)\s+\([^)]*\)\s+([*>])\s+\S*?:([\w:]+)\(.*?\)\s*(?:\(([\d,]+)x\))?")


def number(text):
    return int((text or "0").replace(",", ""))


def frame_of(profile, function):
    """(calls, instructions per call, the engine's per call) of function."""
    report = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=calling", profile],
                            capture_output=True, text=True, check=True).stdout
    calls = total = engine = 0
    inside = False
    for line in report.splitlines():
        match = LINE.match(line)
        if not match:
            inside = inside and line.strip() != ""
            continue
        cost, kind, name, count = number(match[1]), match[2], match[3], number(match[4])
        if kind == "*":
            inside = name == function
            total = cost if inside else total
        elif inside and name == ENGINE:
            engine += cost
        elif not inside and name == function:
            calls += count
    if calls == 0:
        sys.exit(f"{profile}: no call of {function}")
    return calls, total / calls, engine / calls


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program, blocks = sys.argv[1], sys.argv[2:] or ["32", "512"]
    print("| benchmark | calls | instructions per call | the engine's | the frame's |")
    print("| --- | --- | --- | --- | --- |")
    with tempfile.TemporaryDirectory() as folder:
        for block in blocks:
            for benchmark, function in CALLS:
                name = f"{benchmark}/{block}"
                profile = os.path.join(folder, f"{benchmark}-{block}.out")
                subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}", program,
                                f"--benchmark_filter=^{name}$", "--benchmark_min_time=0.01"],
                               capture_output=True, check=True)
                calls, call, engine = frame_of(profile, function)
                print(f"| {name} | {calls} | {call:.0f} | {engine:.0f} | {call - engine:.0f} |")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Turns the JSON of a qm_bench run with repetitions into one Markdown table:
each case's median time per sample, its ratio to what it is measured against
(the tick floor for the engine cases, the engine alone over the same blocks for
the process call), and the goal beside it.

    table.py RESULTS.json

Exits non-zero when the file cannot be read or a benchmark reported an error
(such as a pair whose two halves gave different output)."""

import json
import sys

BLOCK_SIZES = (1, 8, 32, 128, 512, 4096)

# Each case: what it is measured against, and the goals as (kind, value, text).
# kind "ratio": at most value times the base; "over": at most value ns per call
# above the base; "below": faster than the case named by value; "noSlower": no
# slower than the case named by value.
ENGINE_CASES = [
    ("tickFloor", None, []),
    ("engineSteadyState", "tickFloor", [("ratio", 1.05, "≤ 1.05 × floor")]),
    ("engineCutoffSweep", "tickFloor",
     [("ratio", 1.30, "≤ 1.30 × floor"), ("below", "biquadModulated", "< biquadModulated")]),
    ("engineQMove", "tickFloor", [("ratio", 1.10, "≤ 1.10 × floor")]),
    ("biquadFixed", "tickFloor", []),
    ("biquadModulated", "tickFloor", []),
]

PROCESS_GOALS = {
    "processOnly/32": [("ratio", 1.20, "≤ 1.20 × engine")],
    "processOnlyHostFlushes/32": [("ratio", 1.10, "≤ 1.10 × engine")],
    "processOnlyHostFlushes/1": [("over", 25.0, "≤ engine + 25 ns")],
}


# The CLAP process call, at the block sizes of the goal: no slower than the VST3
# call over the same blocks.
CLAP_GOAL_SIZES = (32, 512)


def clap_goals(call, size):
    if size not in CLAP_GOAL_SIZES:
        return []
    vst3 = f"{call.removeprefix('clap').replace('Process', 'process', 1)}/{size}"
    return [("noSlower", vst3, f"≤ {vst3}")]


def process_cases():
    for size in BLOCK_SIZES:
        for engine, calls in (("engineOnly", ("processOnly", "processOnlyHostFlushes")),
                              ("engineAutomated", ("processAutomated", "processAutomatedHostFlushes"))):
            base = f"{engine}/{size}"
            yield base, None, []
            for call in calls:
                name = f"{call}/{size}"
                yield name, base, PROCESS_GOALS.get(name, [])
            for call in calls:
                clap = "clapP" + call[1:]
                yield f"{clap}/{size}", base, clap_goals(clap, size)


def samples_of(name):
    """Samples per call: the benchmark's argument, or 512 for the engine cases."""
    _, _, argument = name.partition("/")
    return int(argument) if argument else 512


def load(path):
    try:
        with open(path, encoding="utf-8") as file:
            results = json.load(file)
    except (OSError, ValueError) as error:
        sys.exit(f"{path}: cannot read the benchmark results: {error}")
    medians, errors = {}, {}
    for entry in results.get("benchmarks", []):
        name = entry.get("run_name", entry.get("name"))
        if entry.get("error_occurred"):
            errors[name] = entry.get("error_message", "error")
        elif entry.get("aggregate_name") == "median":
            medians[name] = entry["per_sample"] * 1e9
    return results.get("context", {}), medians, errors


def verdict(kind, value, name, base, medians):
    """True, False, or None when a figure it needs is missing."""
    median = medians.get(name)
    if kind in ("below", "noSlower"):
        other = medians.get(value)
        if median is None or other is None:
            return None
        return median < other if kind == "below" else median <= other
    base_median = medians.get(base)
    if median is None or base_median is None:
        return None
    if kind == "ratio":
        return median / base_median <= value
    return (median - base_median) * samples_of(name) <= value


def cases(medians, errors):
    """The known cases in their order, then any other benchmark of the run, alone."""
    known = ENGINE_CASES + list(process_cases())
    names = {name for name, _, _ in known}
    others = sorted({name for name in list(medians) + list(errors) if name not in names})
    return known + [(name, None, []) for name in others]


def rows(medians, errors):
    for name, base, goals in cases(medians, errors):
        if name in errors:
            yield [name, "error: " + errors[name], "", "", "", "", ""]
            continue
        if name not in medians:
            continue
        median = medians[name]
        ratio = over = to = ""
        if base is not None and base in medians:
            to = base
            ratio = f"{median / medians[base]:.2f}"
            if "/" in name:
                over = f"{(median - medians[base]) * samples_of(name):+.1f}"
        texts, marks = [], []
        for kind, value, text in goals:
            texts.append(text)
            met = verdict(kind, value, name, base, medians)
            marks.append("?" if met is None else "yes" if met else "NO")
        yield [name, f"{median:.2f}", ratio, to, over, "; ".join(texts), " ".join(marks)]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: table.py RESULTS.json")
    context, medians, errors = load(sys.argv[1])
    header = ["case", "ns/sample", "ratio", "to", "ns/call over it", "goal", "met"]
    table = [header, ["---"] * len(header)] + list(rows(medians, errors))
    load_average = ", ".join(f"{x:.2f}" for x in context.get("load_avg", []))
    print(f"qm_bench, {context.get('date', '?')}, load average {load_average or '?'}; "
          "medians; ns per call over the engine for the process call")
    print()
    for row in table:
        print("| " + " | ".join(row) + " |")
    if errors:
        sys.exit(f"{len(errors)} benchmark(s) reported an error")


if __name__ == "__main__":
    main()

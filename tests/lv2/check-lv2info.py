#!/usr/bin/python3
"""Checks what lilv's lv2info says about the LV2 bundle against what the bundle
must say: the plug-in's name, class and author, and its four ports in order
with their types, symbols, names, ranges, defaults, properties and units.

    check-lv2info.py INFO TURTLE

INFO is lv2info's report; TURTLE the description it writes with -p, which is
where lilv gives the ports' units.
"""
import re
import sys

CORE = "http://lv2plug.in/ns/lv2core#"
PPROP = "http://lv2plug.in/ns/ext/port-props#"
UNITS = "http://lv2plug.in/ns/extensions/units#"

PLUGIN = {"Name": "Lumivarden notch filter example", "Class": "Filter Plugin", "Author": "Corvanel"}

# Saved sessions refer to the symbols, so they are written out here.
PORTS = [
    {"Type": {CORE + "AudioPort", CORE + "InputPort"}, "Symbol": "in", "Name": "Input"},
    {"Type": {CORE + "AudioPort", CORE + "OutputPort"}, "Symbol": "out", "Name": "Output"},
    {"Type": {CORE + "ControlPort", CORE + "InputPort"}, "Symbol": "cutoff", "Name": "Cutoff",
     "Minimum": 20.0, "Maximum": 20000.0, "Default": 1000.0, "Properties": {PPROP + "logarithmic"},
     "Unit": UNITS + "hz"},
    {"Type": {CORE + "ControlPort", CORE + "InputPort"}, "Symbol": "q", "Name": "Q",
     "Minimum": 0.5, "Maximum": 10.0, "Default": 0.5, "Properties": set(), "Unit": None},
]


def sections(info):
    """The plug-in's fields and each port's, as lists of values by key."""
    plugin, ports, current = {}, [], None
    key = None
    for line in info.splitlines():
        if re.fullmatch(r"\tPort \d+:", line):
            current = {}
            ports.append(current)
            continue
        match = re.fullmatch(r"\t+([A-Za-z][A-Za-z ]*):\s*(.*)", line)
        if match:
            key, value = match.group(1), match.group(2)
            (current if current is not None else plugin).setdefault(key, []).append(value)
        elif line.strip() and key is not None:
            (current if current is not None else plugin)[key].append(line.strip())
    return plugin, ports


def units(turtle):
    """The unit each port's description names, by symbol."""
    found = {}
    for block in re.split(r"\]\s*,\s*\[|lv2:port\s*\[", turtle):
        symbol = re.search(r'lv2:symbol "([^"]*)"', block)
        if symbol and "lv2:index" in block:
            unit = re.search(r"<" + re.escape(UNITS) + r"unit>\s*<([^>]*)>", block)
            found[symbol.group(1)] = unit.group(1) if unit else None
    return found


def problems(info, turtle):
    plugin, ports = sections(info)
    for key, want in PLUGIN.items():
        if plugin.get(key) != [want]:
            yield f"the plug-in's {key} is {plugin.get(key)}, not {want!r}"
    if len(ports) != len(PORTS):
        yield f"{len(ports)} ports, not {len(PORTS)}"
    unit_of = units(turtle)
    for index, (port, want) in enumerate(zip(ports, PORTS)):
        for key, value in want.items():
            if key == "Unit":
                got = unit_of.get(want["Symbol"], "missing")
            elif isinstance(value, set):
                got = set(port.get(key, []))
            elif isinstance(value, float):
                got = float(port[key][0]) if key in port else None
            else:
                got = port.get(key, [None])[0]
            if got != value:
                yield f"port {index}: {key} is {got!r}, not {value!r}"


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    with open(argv[1]) as info, open(argv[2]) as turtle:
        found = list(problems(info.read(), turtle.read()))
    for problem in found:
        print(f"FAIL: lv2info: {problem}")
    if not found:
        print("ok: lv2info lists the plug-in and its four ports, ranges, defaults and units")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

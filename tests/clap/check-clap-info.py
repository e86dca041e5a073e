#!/usr/bin/python3
"""Checks what the community's CLAP scanner reports of the module.

    check-clap-info.py REPORT VERSION

REPORT is the JSON clap-info printed for quillmere.clap, VERSION the version the
descriptor must carry. The scanner loaded the module through clap_entry,
created the plug-in and read its extensions; this checks that it found the
descriptor, both parameters with their ids, names, ranges and defaults, one mono
input and one mono output as an in-place pair, the state and the latency, and
reported no error on the way.
"""
import json
import sys

CUTOFF_DEFAULT = 0.5663233347786729  # the normalised value of 1000 Hz

DESCRIPTOR = {
    "id": "example.corvanel.quillmere",
    "name": "Lumivarden notch filter example",
    "vendor": "Corvanel",
    "features": ["audio-effect", "filter", "mono"],
}
PARAMS = [
    {"id": "0x6a566fcd", "name": "Cutoff", "flags": ["auto"], "module": "",
     "values": {"min": 0.0, "max": 1.0, "default": CUTOFF_DEFAULT, "current": CUTOFF_DEFAULT}},
    {"id": "0x71", "name": "Q", "flags": ["auto"], "module": "",
     "values": {"min": 0.0, "max": 1.0, "default": 0.0, "current": 0.0}},
]


def port(name):
    return {"name": name, "id": 0, "channel-count": 1, "port-type": "mono", "in-place-pair": 0,
            "flags": {"fields": ["CLAP_AUDIO_PORT_IS_MAIN"], "value": 1}}


def errors_in(node, path="report"):
    """Paths of every key the scanner names an error or a failure."""
    if isinstance(node, dict):
        for key, value in node.items():
            if "error" in key.lower() or "fail" in key.lower():
                yield f"{path}.{key}: {value}"
            yield from errors_in(value, f"{path}.{key}")
    elif isinstance(node, list):
        for index, value in enumerate(node):
            yield from errors_in(value, f"{path}[{index}]")


def problems(report, version):
    yield from errors_in(report)
    plugins = report.get("plugins", [])
    if report.get("plugin_count") != 1 or len(plugins) != 1:
        yield f"{report.get('plugin_count')} plug-ins reported, not 1"
        return
    plugin = plugins[0]
    descriptor = plugin.get("descriptor", {})
    for key, want in {**DESCRIPTOR, "version": version}.items():
        if descriptor.get(key) != want:
            yield f"descriptor {key} is {descriptor.get(key)!r}, not {want!r}"
    if not descriptor.get("description"):
        yield "the descriptor has no description"
    extensions = plugin.get("extensions", {})
    implemented = sorted(name for name, ext in extensions.items() if ext.get("implemented"))
    want_implemented = ["clap.audio-ports", "clap.latency", "clap.params", "clap.state"]
    if implemented != want_implemented:
        yield f"extensions {implemented}, not {want_implemented}"
    params = extensions.get("clap.params", {})
    if params.get("param-count") != 2 or params.get("param-info") != PARAMS:
        yield f"parameters {params.get('param-info')}, not {PARAMS}"
    ports = extensions.get("clap.audio-ports", {})
    for side, name in (("input", "Input"), ("output", "Output")):
        if ports.get(f"{side}-port-count") != 1 or ports.get(f"{side}-ports") != [port(name)]:
            yield f"{side} ports {ports.get(f'{side}-ports')}, not one mono main port"
    if extensions.get("clap.latency", {}).get("latency") != 0:
        yield f"latency {extensions.get('clap.latency')}"
    if extensions.get("clap.state", {}).get("bytes-written") != 8:
        yield f"state {extensions.get('clap.state')}, not 8 bytes"


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    try:
        with open(argv[1]) as f:
            report = json.load(f)
    except (OSError, ValueError) as error:
        print(f"  the report {argv[1]} cannot be read: {error}")
        return 1
    found = list(problems(report, argv[2]))
    for problem in found:
        print(f"  {problem}")
    if not found:
        print("the descriptor, both parameters, the mono in-place ports, the state and no latency, no error")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

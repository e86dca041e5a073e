#!/usr/bin/env python3
"""Every slot and every entry point says its contract in one tag, one vocabulary.

The tag is a comment line of its own above the slot or the function:

    // [main thread, initialised, not active]

the thread it is called on, then the state it may be called in. Checked:
- every function-pointer slot of include/vst3 and include/clap;
- every entry point of the bindings in src/: the functions that their constant
  tables hand the host (a designated initialiser naming a function), the
  module files' exports, the browser binding's exports (QM_WEB_EXPORT), and
  every operation of the instance core that src/instance declares.
Each must carry exactly one tag, above its declaration or its definition, in
the comment lines right above it. A bracketed line there in other words, or a
line in the other form once used ("Main, not active."), is named too.
    check-contract-tags.py SOURCE_DIR
"""
import pathlib
import re
import sys

THREADS = ("main thread", "audio thread", "audio or main thread", "any thread", "the object's thread")
TAG = re.compile(r"^\s*// \[(?P<thread>[^,\[\]]+), (?P<state>[^\[\]]+)\]$")
BRACKETED = re.compile(r"^\s*// \[[^\]]*\]")
OLD_FORM = re.compile(r"^\s*// (Main|Audio|Any)( thread)?[,;.:]")
SLOT = re.compile(r"\(\s*(?:CLAP_ABI\s*)?\*\s*(\w+)\s*\)\s*\(")
INITIALISER = re.compile(r"^\s*\.\w+ = ([A-Za-z_][\w:]*),?\s*$")
# A line that declares or defines a function: its return type (and marks) and
# its name, with no assignment, call or statement before the name.
# The browser binding marks its exports before the return type.
DECLARATION = (r"^\s*(?!return\b|else\b|case\b)(?:QM_WEB_EXPORT\(\"\w+\"\) )?"
               r"(?:[\w:<>\*&\[\]\"]+[ \*&]+)+{name}\s*\(")


def comment_above(lines, index):
    """The comment lines right above lines[index], skipping template heads."""
    block = []
    i = index - 1
    while i >= 0 and lines[i].lstrip().startswith("template <"):
        i -= 1
    while i >= 0 and lines[i].lstrip().startswith("//"):
        block.append(lines[i])
        i -= 1
    return block


def judge(block):
    """The tags in a comment block, and what is wrong with its other lines."""
    tags, faults = [], []
    for line in block:
        tag = TAG.match(line)
        if tag and tag.group("thread") in THREADS:
            tags.append(line.strip())
        elif BRACKETED.match(line):
            faults.append(f"not in the vocabulary: {line.strip()}")
        elif OLD_FORM.match(line):
            faults.append(f"the other form: {line.strip()}")
    return tags, faults


def sources(root, *patterns):
    for pattern in patterns:
        yield from sorted(root.glob(pattern))


def slot_faults(root):
    faults = []
    for path in sources(root, "include/vst3/*.h", "include/clap/**/*.h"):
        lines = path.read_text(encoding="utf-8").split("\n")
        for index, line in enumerate(lines):
            slot = SLOT.search(line)
            if not slot:
                continue
            tags, wrong = judge(comment_above(lines, index))
            where = f"{path.relative_to(root)}:{index + 1}: slot {slot.group(1)}"
            faults += [f"{where}: {w}" for w in wrong]
            if len(tags) != 1:
                faults.append(f"{where}: {len(tags)} tags")
    return faults


def entry_point_names(root):
    """Entry point name -> where it was named."""
    names = {}
    for path in sources(root, "src/**/*.cpp"):
        for index, line in enumerate(path.read_text(encoding="utf-8").split("\n")):
            initialiser = INITIALISER.match(line)
            if initialiser:
                names.setdefault(initialiser.group(1).split("::")[-1], f"{path.relative_to(root)}:{index + 1}")
    for path in sources(root, "src/*/exports-*"):
        text = re.sub(r"/\*.*?\*/", "", path.read_text(encoding="utf-8"), flags=re.S)
        for word in re.findall(r"\b_?[A-Za-z]\w*\b", text):
            if word not in ("global", "local", "LIBRARY", "EXPORTS", "vst3", "clap", "quillmere"):
                names.setdefault(word.lstrip("_"), str(path.relative_to(root)))
    names.setdefault("DllMain", "the Windows loader")
    # The browser binding's exports, each marked where it is declared.
    for path in sources(root, "src/web/*.h"):
        for index, line in enumerate(path.read_text(encoding="utf-8").split("\n")):
            exported = re.match(r'^QM_WEB_EXPORT\("\w+"\)(?: [\w:<>\*&]+)+?[ \*&](\w+)\(', line)
            if exported:
                names.setdefault(exported.group(1), f"{path.relative_to(root)}:{index + 1}")
    # The core's operations: its functions, its members, and its classes whose
    # lifetime is the operation (the flush frame).
    for path in sources(root, "src/instance/*.h"):
        for index, line in enumerate(path.read_text(encoding="utf-8").split("\n")):
            declared = (re.match(r"^(?:inline )?[\w:<>\*&]+(?: [\w:<>\*&]+)*?[ \*&](\w+)\(", line)
                        or re.match(r"^    (?:[\w:<>\*&]+ )+(\w+)\(", line) or re.match(r"^class (\w+)", line))
            if declared and not line.lstrip().startswith(("return", "//")):
                names.setdefault(declared.group(1), f"{path.relative_to(root)}:{index + 1}")
    return names


def entry_point_faults(root):
    files = [(p, p.read_text(encoding="utf-8").split("\n"))
             for p in sources(root, "src/**/*.h", "src/**/*.cpp", "include/quillmere/*.h", "include/vst3/*.h")]
    faults, checked = [], 0
    for name, named in sorted(entry_point_names(root).items()):
        declaration = re.compile(DECLARATION.format(name=re.escape(name)) + rf"|^class {re.escape(name)}\b")
        sites = [(p, i, lines) for p, lines in files for i, line in enumerate(lines)
                 if declaration.match(line) and "=" not in line.split(name + "(")[0]]
        if not sites:
            continue  # data, not a function: a constant or a table of its own
        checked += 1
        tagged = 0
        for path, index, lines in sites:
            tags, wrong = judge(comment_above(lines, index))
            tagged += len(tags)
            faults += [f"{path.relative_to(root)}:{index + 1}: {name}: {w}" for w in wrong]
        if tagged != 1:
            where = ", ".join(f"{p.relative_to(root)}:{i + 1}" for p, i, _ in sites)
            faults.append(f"{name} (named at {named}; declared at {where}): {tagged} tags")
    return faults, checked


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    faults = slot_faults(root)
    entry_faults, checked = entry_point_faults(root)
    faults += entry_faults
    if checked < 100:
        faults.append(f"only {checked} entry points found: the search has lost its way")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} contract tags missing or wrong ({', '.join(THREADS)})")
        return 1
    print(f"every slot and all {checked} entry points carry one tag")
    return 0


if __name__ == "__main__":
    sys.exit(main())

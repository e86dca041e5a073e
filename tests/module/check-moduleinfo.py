#!/usr/bin/python3
"""Checks a bundle's moduleinfo.json against what a host reads from its module.

    check-moduleinfo.py BUNDLE VERSION MODULE DUMP-COMMAND...

BUNDLE is a quillmere.vst3 directory (or the one QM_TEST_BUNDLE names, as for
the test programs), VERSION the version the file must state, MODULE the path of
one of its modules inside it, and DUMP-COMMAND the command that runs
factory_dump (under wine for the Windows module); the module's path is added to
it. The file must parse as JSON5 (Debian's python3-json5), hold exactly the keys
hosts read, and every value must equal a host's reading of the factory:
getFactoryInfo, countClasses, and each class from the richest record the
factory gives (getClassInfoUnicode where it offers IPluginFactory3, its UTF-16
texts in UTF-8), with the factory's vendor for a class whose vendor is empty,
and each class id in the plain order it is written in, whatever order the
platform stores. Faults planted in a copy of the file must each be caught, so
that the comparison is known to look at every field.
"""
import copy
import os
import subprocess
import sys
from pathlib import Path

try:
    import json5
except ImportError:
    sys.exit("FAIL: Python's json5 module is missing (Debian's python3-json5; scripts/deps.sh test installs it)")

FLAG_BITS = {"Classes Discardable": 1, "Component Non Discardable": 8, "Unicode": 16}
TOP_KEYS = {"Name", "Version", "Factory Info", "Classes"}
FACTORY_KEYS = {"Vendor", "URL", "E-Mail", "Flags"}
CLASS_KEYS = {"CID", "Category", "Name", "Vendor", "Version", "SDKVersion", "Sub Categories",
              "Class Flags", "Cardinality", "Snapshots"}


def read_dump(command):
    """The factory_dump lines as a dict; texts decoded from their hex digits."""
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    dump = {}
    for line in result.stdout.splitlines():
        key, _, value = line.strip().partition(" ")
        dump[key] = value
    return dump


def text(dump, key):
    """A text of a record: 8-bit bytes as UTF-8, or UTF-16 units ("u16:" and
    four digits each). A text that does not decode is a fault of the module."""
    value = dump[key]
    try:
        if value.startswith("u16:"):
            return bytes.fromhex(value[4:]).decode("utf-16-be")
        return bytes.fromhex(value).decode("utf-8")
    except UnicodeDecodeError as error:
        raise ValueError(f"{key} is not text: {error}") from None


def written_cid(dump, index):
    """The class id in the order it is written: COM order, which Windows stores,
    has its first four bytes and the two pairs after them turned."""
    raw = bytes.fromhex(dump[f"class.{index}.cid"])
    if dump["byte-order"] == "com":
        raw = raw[3::-1] + raw[5:3:-1] + raw[7:5:-1] + raw[8:]
    return raw.hex().upper()


def expected_class(dump, index):
    """The class as a host shows it, from the record factory_dump read: an
    empty vendor is the factory's; a field the record lacks (a getClassInfo
    record has no flags, vendor or versions) is empty."""
    field = lambda name: f"class.{index}.{name}"
    optional = lambda name, default: text(dump, field(name)) if field(name) in dump else default
    expected = {
        "CID": written_cid(dump, index),
        "Category": text(dump, field("category")),
        "Name": text(dump, field("name")),
        "Vendor": optional("vendor", "") or text(dump, "factory.vendor"),
        "Version": optional("version", ""),
        "SDKVersion": optional("sdkVersion", ""),
        "Class Flags": int(dump.get(field("classFlags"), 0)),
        "Cardinality": int(dump[field("cardinality")]),
        "Snapshots": [],
    }
    sub_categories = optional("subCategories", "")
    if sub_categories:
        expected["Sub Categories"] = sub_categories.split("|")
    return expected


def same(found, expected):
    """Equal values of the same JSON types: true is not 1 here, nor 1 true."""
    if type(found) is not type(expected):
        return False
    if isinstance(found, dict):
        return found.keys() == expected.keys() and all(same(found[k], expected[k]) for k in found)
    if isinstance(found, list):
        return len(found) == len(expected) and all(map(same, found, expected))
    return found == expected


def key_problems(where, found, allowed, required):
    problems = []
    if not isinstance(found, dict):
        return [f"{where} is not an object"]
    if found.keys() - allowed:
        problems.append(f"{where} has unknown keys {sorted(found.keys() - allowed)}")
    if required - found.keys():
        problems.append(f"{where} lacks {sorted(required - found.keys())}")
    return problems


def compare(info, dump, name, version):
    """The differences between the parsed file and the factory, one line each."""
    problems = key_problems("the file", info, TOP_KEYS | {"Compatibility"}, TOP_KEYS)
    if problems:
        return problems
    if not same(info["Name"], name):
        problems.append(f"Name is {info['Name']!r}, not the bundle's name {name!r}")
    if not same(info["Version"], version):
        problems.append(f"Version is {info['Version']!r}, not {version!r}")
    if not same(info.get("Compatibility", []), []):
        problems.append(f"Compatibility lists {info['Compatibility']!r}; no class replaces another")

    factory = info["Factory Info"]
    problems += key_problems("Factory Info", factory, FACTORY_KEYS, FACTORY_KEYS)
    if not isinstance(factory, dict):
        return problems
    for key, field in (("Vendor", "vendor"), ("URL", "url"), ("E-Mail", "email")):
        if not same(factory.get(key), text(dump, f"factory.{field}")):
            problems.append(f"Factory Info {key} is {factory.get(key)!r}, "
                            f"the factory says {text(dump, f'factory.{field}')!r}")
    flags = int(dump["factory.flags"])
    want_flags = {key: bool(flags & bit) for key, bit in FLAG_BITS.items()}
    if flags & ~sum(FLAG_BITS.values()):
        problems.append(f"the factory's flags {flags:#x} hold bits the file cannot state")
    if not same(factory.get("Flags"), want_flags):
        problems.append(f"Factory Info Flags are {factory.get('Flags')!r}, the factory's {flags} "
                        f"makes them {want_flags!r}")

    classes = info["Classes"]
    count = int(dump["classes"])
    if not isinstance(classes, list) or len(classes) != count:
        return problems + [f"Classes holds {len(classes) if isinstance(classes, list) else classes!r}, "
                           f"the factory counts {count}"]
    for index, found in enumerate(classes):
        where = f"Classes[{index}]"
        expected = expected_class(dump, index)
        problems += key_problems(where, found, CLASS_KEYS, expected.keys())
        if isinstance(found, dict):
            for key in sorted(CLASS_KEYS):
                if not same(found.get(key), expected.get(key)):
                    problems.append(f"{where} {key} is {found.get(key)!r}, "
                                    f"a host reads {expected.get(key)!r}")
    return problems


def planted_faults(info):
    """Copies of the file, each with one fault the comparison must find."""
    def cid_com_order(c):
        cid = c["CID"]
        c["CID"] = cid[6:8] + cid[4:6] + cid[2:4] + cid[0:2] + cid[10:12] + cid[8:10] + \
            cid[14:16] + cid[12:14] + cid[16:]

    faults = {
        "class id in COM order": lambda i: cid_com_order(i["Classes"][0]),
        "class id in lower case": lambda i: i["Classes"][1].update(CID=i["Classes"][1]["CID"].lower()),
        "classes swapped": lambda i: i["Classes"].reverse(),
        "a class missing": lambda i: i["Classes"].pop(),
        "another factory vendor": lambda i: i["Factory Info"].update(Vendor="Someone"),
        "Unicode flag cleared": lambda i: i["Factory Info"]["Flags"].update(Unicode=False),
        "Unicode flag as a number": lambda i: i["Factory Info"]["Flags"].update(Unicode=1),
        "subcategories not split": lambda i: i["Classes"][0].update({"Sub Categories": ["Fx|Filter"]}),
        "another class version": lambda i: i["Classes"][1].update(Version="0.0.0.0"),
        "the 8-bit record's SDK version": lambda i: i["Classes"][0].update(SDKVersion="VST VST 3.7.12 | Morva"),
        "a class vendor left empty": lambda i: i["Classes"][1].update(Vendor=""),
        "a key misspelt": lambda i: i["Factory Info"].update({"E-mail": i["Factory Info"].pop("E-Mail")}),
    }
    for what, plant in faults.items():
        planted = copy.deepcopy(info)
        plant(planted)
        yield what, planted


def main(argv):
    if len(argv) < 5:
        print(__doc__)
        return 2
    bundle = Path(os.environ.get("QM_TEST_BUNDLE") or argv[1])
    version, command = argv[2], argv[4:] + [str(bundle / argv[3])]
    path = bundle / "Contents" / "Resources" / "moduleinfo.json"
    name = bundle.name.removesuffix(".vst3")
    try:
        info = json5.loads(path.read_text(encoding="utf-8"), allow_duplicate_keys=False)
        dump = read_dump(command)
    except (OSError, ValueError, RuntimeError) as error:
        print(f"FAIL: {path}: {error}")
        return 1
    print(f"ok: {path} parses as JSON5")

    try:
        problems = compare(info, dump, name, version)
    except KeyError as missing:
        print(f"FAIL: {' '.join(command)} printed no {missing}")
        return 1
    except ValueError as error:
        print(f"FAIL: the factory of {command[-1]}: {error}")
        return 1
    for problem in problems:
        print(f"FAIL: {problem}")
    if not problems:
        print(f"ok: every field equals a host's reading of the factory of {command[-1]}")
    missed = [what for what, planted in planted_faults(info) if not compare(planted, dump, name, version)]
    if missed:
        print(f"FAIL: the comparison misses: {', '.join(missed)}")
    elif not problems:
        print("ok: each fault planted in a copy of the file is found")
    return 1 if problems or missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Checks the macOS bundle as the system loader and a host see it.

    check-macos-bundle.py BUNDLE VERSION [--stub TBD [--stub-shared-with OTHER]] EXPORT...

BUNDLE is a quillmere.vst3 or quillmere.clap directory, VERSION the version its
Info.plist must carry, EXPORT the names the module must export, exactly
(without the leading underscore that Mach-O adds). A VST3 bundle must also hold
its Contents/Resources/moduleinfo.json. With --stub, the module's imports must
be exactly the symbols that text-based stub of the system library lists for the
slice's target: the cross build's stand-in for Apple's SDK is then known to
follow the code. The stub serves every module of the build; with
--stub-shared-with, the imports of the other bundle's module (the slice for the
same processor) count as well, and the two together must be exactly the stub's.

The module is a universal file with an x86-64 slice for macOS 10.13 and later
and an arm64 slice for macOS 11 and later; each slice is checked on its own.
The files are read here directly (fat header, load commands, symbol table and
export trie), so the check needs nothing but Python and runs on a Mac as well.
"""
import hashlib
import plistlib
import re
import struct
import sys
from pathlib import Path

FAT_MAGIC = 0xCAFEBABE
MH_MAGIC_64 = 0xFEEDFACF
CPU_TYPE_X86_64 = 0x01000007
CPU_TYPE_ARM64 = 0x0100000C
MH_BUNDLE = 8
MH_TWOLEVEL = 0x80
LC_REQ_DYLD = 0x80000000
LC_SYMTAB = 0x2
LC_LOAD_DYLIB = 0xC
LC_LOAD_WEAK_DYLIB = 0x18 | LC_REQ_DYLD
LC_REEXPORT_DYLIB = 0x1F | LC_REQ_DYLD
LC_LAZY_LOAD_DYLIB = 0x20
LC_LOAD_UPWARD_DYLIB = 0x23 | LC_REQ_DYLD
LC_DYLD_INFO = 0x22
LC_DYLD_INFO_ONLY = 0x22 | LC_REQ_DYLD
LC_VERSION_MIN_MACOSX = 0x24
LC_BUILD_VERSION = 0x32
LC_DYLD_EXPORTS_TRIE = 0x33 | LC_REQ_DYLD
LC_CODE_SIGNATURE = 0x1D
CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CS_HASHTYPE_SHA256 = 2
DYLIB_COMMANDS = (LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB, LC_LAZY_LOAD_DYLIB,
                  LC_LOAD_UPWARD_DYLIB)
PLATFORM_MACOS = 1
N_TYPE, N_EXT, N_UNDF = 0x0E, 0x01, 0x00

SYSTEM_LIBRARY = "/usr/lib/libSystem.B.dylib"
# The slices of the universal file: CPU type -> name (as the stub's targets name
# it) and the oldest macOS the slice is built for, on which hosts on older systems
# must not load it. Apple silicon came with macOS 11.
SLICES = {
    CPU_TYPE_X86_64: ("x86_64", (10, 13)),
    CPU_TYPE_ARM64: ("arm64", (11, 0)),
}


def uleb128(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, pos


def c_string(data, pos):
    end = data.index(b"\0", pos)
    return data[pos:end].decode(), end + 1


def code_signature_problem(data, offset, size):
    """None when the embedded signature's code directory holds the SHA-256 hash
    of every page of the file up to the signature; else what is wrong."""
    blob = data[offset:offset + size]
    magic, _, count = struct.unpack_from(">3I", blob, 0)
    if magic != CSMAGIC_EMBEDDED_SIGNATURE:
        return f"signature magic {magic:#x}"
    for index in range(count):
        _, at = struct.unpack_from(">2I", blob, 12 + 8 * index)
        magic, _, _, _, hash_offset, _, _, slots, limit, hash_size, hash_type, _, page_shift = \
            struct.unpack_from(">9I4B", blob, at)
        if magic != CSMAGIC_CODEDIRECTORY:
            continue
        page = 1 << page_shift
        if hash_type != CS_HASHTYPE_SHA256 or limit != offset or slots != -(-limit // page):
            return f"code directory of hash type {hash_type} over {limit} bytes in {slots} pages"
        for slot in range(slots):
            want = blob[at + hash_offset + slot * hash_size:at + hash_offset + (slot + 1) * hash_size]
            if hashlib.sha256(data[slot * page:min((slot + 1) * page, limit)]).digest() != want:
                return f"page {slot} does not match its hash"
        return None
    return "no code directory"


class MachO:
    """What the loader reads of a 64-bit Mach-O file."""

    def __init__(self, data):
        self.magic, self.cputype, _, self.filetype, ncmds, _, self.flags = \
            struct.unpack_from("<7I", data, 0)
        self.libraries = []  # install names, in load order (ordinal 1 first)
        self.minimum_macos = None
        self.exports = []
        self.imports = {}  # symbol -> install name it binds to
        self.signature_problem = "no code signature"
        if self.magic != MH_MAGIC_64:
            return
        symtab = trie = None
        pos = 32
        for _ in range(ncmds):
            cmd, cmdsize = struct.unpack_from("<2I", data, pos)
            if cmd in DYLIB_COMMANDS:
                (name_offset,) = struct.unpack_from("<I", data, pos + 8)
                self.libraries.append(c_string(data, pos + name_offset)[0])
            elif cmd == LC_VERSION_MIN_MACOSX:
                (version,) = struct.unpack_from("<I", data, pos + 8)
                self.minimum_macos = (version >> 16, (version >> 8) & 0xFF)
            elif cmd == LC_BUILD_VERSION:
                platform, version = struct.unpack_from("<2I", data, pos + 8)
                if platform == PLATFORM_MACOS:
                    self.minimum_macos = (version >> 16, (version >> 8) & 0xFF)
            elif cmd == LC_SYMTAB:
                symtab = struct.unpack_from("<4I", data, pos + 8)
            elif cmd in (LC_DYLD_INFO, LC_DYLD_INFO_ONLY):
                trie = struct.unpack_from("<2I", data, pos + 40)
            elif cmd == LC_DYLD_EXPORTS_TRIE:
                trie = struct.unpack_from("<2I", data, pos + 8)
            elif cmd == LC_CODE_SIGNATURE:
                self.signature_problem = code_signature_problem(data, *struct.unpack_from("<2I", data, pos + 8))
            pos += cmdsize
        if trie is not None and trie[1] > 0:
            self.exports = sorted(self._trie_names(data, trie[0]))
        if symtab is not None:
            self._read_imports(data, *symtab)

    def _trie_names(self, data, start):
        """The names of the export trie: what dyld finds by dlsym."""
        names = []

        def walk(node, prefix):
            pos = start + node
            terminal_size, pos = uleb128(data, pos)
            if terminal_size:
                names.append(prefix)
            pos += terminal_size
            children = data[pos]
            pos += 1
            for _ in range(children):
                edge, pos = c_string(data, pos)
                child, pos = uleb128(data, pos)
                walk(child, prefix + edge)

        walk(0, "")
        return names

    def _read_imports(self, data, symoff, nsyms, stroff, _strsize):
        """Undefined external symbols, each with the library its two-level
        ordinal names."""
        for index in range(nsyms):
            strx, n_type, _, n_desc, _ = struct.unpack_from("<IBBHQ", data, symoff + 16 * index)
            if n_type & N_TYPE != N_UNDF or not n_type & N_EXT:
                continue
            name = c_string(data, stroff + strx)[0]
            ordinal = n_desc >> 8
            if 1 <= ordinal <= len(self.libraries):
                self.imports[name] = self.libraries[ordinal - 1]
            else:  # 0: this image, 0xFE: flat lookup, 0xFF: the main program
                self.imports[name] = f"ordinal {ordinal:#x}"


def fat_slices(data):
    """(CPU type, bytes) of each slice of a universal file; a thin file is one
    slice of its own CPU type."""
    (magic,) = struct.unpack_from(">I", data, 0)
    if magic != FAT_MAGIC:
        (cputype,) = struct.unpack_from("<I", data, 4)
        return [(cputype, data)]
    (count,) = struct.unpack_from(">I", data, 4)
    slices = []
    for index in range(count):
        cputype, _, offset, size, _ = struct.unpack_from(">5I", data, 8 + 20 * index)
        slices.append((cputype, data[offset:offset + size]))
    return slices


def stub_symbols(path, target):
    """The symbols a text-based stub exports for target (x86_64-macos, ...): every
    symbols: list whose targets: name it."""
    text = re.sub(r"#.*", "", Path(path).read_text())
    names = set()
    for targets, listed in re.findall(r"targets:\s*\[([^\]]*)\]\s*symbols:\s*\[([^\]]*)\]", text):
        if target in (t.strip() for t in targets.split(",")):
            names.update(n.strip().strip("'\"") for n in listed.split(",") if n.strip())
    return names


def words(names):
    return " ".join(sorted(names)) or "(none)"


def bundle_imports(bundle):
    """CPU type -> the symbols the slice for it imports, of the module a
    bundle's Info.plist names."""
    contents = bundle / "Contents"
    with open(contents / "Info.plist", "rb") as f:
        executable = plistlib.load(f).get("CFBundleExecutable", "")
    data = (contents / "MacOS" / executable).read_bytes()
    return {cputype: set(MachO(piece).imports) for cputype, piece in fat_slices(data)}


def check_bundle(bundle, version, stub, shared, want_exports):
    """Yields (what, problem or None) for each check."""
    contents = bundle / "Contents"
    try:
        with open(contents / "Info.plist", "rb") as f:
            info = plistlib.load(f)
    except (OSError, plistlib.InvalidFileException) as error:
        yield "Info.plist parses", str(error)
        return
    yield "Info.plist parses", None

    executable = info.get("CFBundleExecutable", "")
    module_file = contents / "MacOS" / executable
    problems = []
    if not executable or not module_file.is_file():
        problems.append(f"CFBundleExecutable '{executable}' is not a file in Contents/MacOS")
    if info.get("CFBundlePackageType") != "BNDL":
        problems.append(f"CFBundlePackageType is {info.get('CFBundlePackageType')!r}, not 'BNDL'")
    if not info.get("CFBundleIdentifier"):
        problems.append("no CFBundleIdentifier")
    for key in ("CFBundleVersion", "CFBundleShortVersionString"):
        if info.get(key) != version:
            problems.append(f"{key} is {info.get(key)!r}, not {version!r}")
    pkginfo = (contents / "PkgInfo").read_bytes() if (contents / "PkgInfo").is_file() else b""
    want_pkginfo = (info.get("CFBundlePackageType", "") + info.get("CFBundleSignature", "")).encode()
    if pkginfo != want_pkginfo or len(pkginfo) != 8:
        problems.append(f"PkgInfo is {pkginfo!r}, not {want_pkginfo!r}")
    if bundle.suffix == ".vst3" and not (contents / "Resources" / "moduleinfo.json").is_file():
        problems.append("no Contents/Resources/moduleinfo.json")
    yield f"bundle names its executable MacOS/{executable}", "; ".join(problems) or None
    if not module_file.is_file():
        return

    slices = fat_slices(module_file.read_bytes())
    found = [SLICES.get(cputype, (f"CPU type {cputype:#x}",))[0] for cputype, _ in slices]
    want_slices = [name for name, _ in SLICES.values()]
    yield f"universal file with slices {words(found)}", None if sorted(found) == sorted(want_slices) \
        else f"slices {words(found)}, not {words(want_slices)}"
    for cputype, data in slices:
        if cputype in SLICES:
            others = set().union(*(imports.get(cputype, set()) for imports in shared))
            for what, problem in check_slice(MachO(data), cputype, stub, others, want_exports):
                yield f"{SLICES[cputype][0]}: {what}", problem


def check_slice(macho, cputype, stub, others, want_exports):
    """Yields (what, problem or None) for each check of the slice for cputype."""
    name, minimum = SLICES[cputype]
    header = []
    if macho.magic != MH_MAGIC_64:
        header.append(f"magic {macho.magic:#x}, not a 64-bit Mach-O file")
    else:
        if macho.cputype != cputype:
            header.append(f"CPU type {macho.cputype:#x} in a slice listed as {cputype:#x}")
        if macho.filetype != MH_BUNDLE:
            header.append(f"file type {macho.filetype}, not MH_BUNDLE")
        if not macho.flags & MH_TWOLEVEL:
            header.append("flat namespace: imports are not bound to their library")
        if macho.minimum_macos != minimum:
            header.append(f"built for macOS {macho.minimum_macos}, not {minimum}")
    yield f"Mach-O bundle for macOS {minimum[0]}.{minimum[1]}", "; ".join(header) or None
    if macho.magic != MH_MAGIC_64:
        return

    yield f"links {words(macho.libraries)}", None if macho.libraries == [SYSTEM_LIBRARY] \
        else f"links other than the system library {SYSTEM_LIBRARY} alone"

    exports = {name.removeprefix("_") for name in macho.exports}
    want = set(want_exports)
    yield f"exports {words(exports)}", None if exports == want else \
        f"missing {words(want - exports)}; unexpected {words(exports - want)}"

    if cputype == CPU_TYPE_ARM64:
        # Apple silicon runs no arm64 code without a valid signature. The linker
        # signs ad hoc; whatever rewrites the file after it (strip) must sign again.
        yield "signed: the code signature hashes every page", macho.signature_problem

    unbound = {name: lib for name, lib in macho.imports.items() if lib != SYSTEM_LIBRARY}
    yield f"imports {len(macho.imports)} symbols, all from the system library", \
        None if not unbound else "bound elsewhere: " + \
        ", ".join(f"{name} ({lib})" for name, lib in sorted(unbound.items()))

    if stub is not None:
        target = f"{name}-macos"
        listed = stub_symbols(stub, target)
        imported = set(macho.imports) | others
        along = " (with the other bundle's)" if others else ""
        yield f"imports{along} are exactly the symbols of {Path(stub).name} for {target}", \
            None if imported == listed \
            else f"imported but not in the stub: {words(imported - listed)}; " \
                 f"in the stub but not imported: {words(listed - imported)}"


def main(argv):
    args = argv[1:]
    stub = None
    shared = []
    if "--stub" in args:
        at = args.index("--stub")
        stub = args[at + 1]
        del args[at:at + 2]
    while "--stub-shared-with" in args:
        at = args.index("--stub-shared-with")
        shared.append(bundle_imports(Path(args[at + 1])))
        del args[at:at + 2]
    if len(args) < 2:
        print(__doc__)
        return 2
    bundle, version, want_exports = Path(args[0]), args[1], args[2:]

    passed = failed = 0
    for what, problem in check_bundle(bundle, version, stub, shared, want_exports):
        if problem is None:
            passed += 1
            print(f"ok: {what}")
        else:
            failed += 1
            print(f"FAIL: {what}: {problem}")
    print(f"checks: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

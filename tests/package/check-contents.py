#!/usr/bin/python3
"""Checks that every package holds what README.md says it installs, and nothing else.

    check-contents.py DIST VERSION

DIST is scripts/package.sh's output directory, VERSION the project's version.
Each package's files are listed from the package itself (dpkg-deb's data
archive, the zip's entries, the tarball's) and compared with the layout below,
which follows README.md's "Install", "The bundle", "The CLAP module", "The LV2
bundle", "In the browser" and "For web developers":
every file that should be there is, of the kind it should be (an ELF file for
the right processor, a Windows DLL, a universal macOS file, a man page), and no
other file is. quillmere-render's package must depend on the package of each
library the program links. The Windows setup program is checked as it installs,
by check-windows-setup.sh.
"""
import gzip
import io
import json
import plistlib
import struct
import subprocess
import sys
import tarfile
import tempfile
import zipfile
from pathlib import Path

# What a file must be, by a look at its first bytes.


def elf(machine):
    def check(data):
        if data[:4] != b"\x7fELF" or len(data) < 20:
            return "not an ELF file"
        found = struct.unpack_from("<H", data, 18)[0]
        return None if found == machine else f"an ELF file for machine {found}, not {machine}"

    return check


def windows_dll(data):
    if data[:2] != b"MZ" or len(data) < 0x40:
        return "not a Windows program file"
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return "no PE header"
    machine, = struct.unpack_from("<H", data, pe + 4)
    characteristics, = struct.unpack_from("<H", data, pe + 22)
    if machine != 0x8664:
        return f"a PE file for machine {machine:#x}, not x86-64"
    return None if characteristics & 0x2000 else "a PE file that is no DLL"


def universal_macos(data):
    if data[:4] != b"\xca\xfe\xba\xbe":
        return "not a universal macOS file"
    return None if struct.unpack_from(">I", data, 4)[0] == 2 else "not two slices"


def parses(load, what):
    """Whether load reads the file without an error."""
    def check(data):
        try:
            load(data)
        except Exception as error:  # each loader raises kinds of its own
            return f"not {what}: {error}"
        return None

    return check


json_file = parses(json.loads, "JSON")
plist = parses(plistlib.loads, "a property list")
gzipped = parses(gzip.decompress, "gzip data")


def turtle(data):
    return None if b"@prefix" in data else "no Turtle prefixes"


def text(data):
    return None if data and b"\0" not in data else "not a text"


def wasm_module(data):
    return None if data[:8] == b"\0asm\x01\0\0\0" else "not a WebAssembly module"


def npm_manifest(version):
    def check(data):
        try:
            found = json.loads(data).get("version")
        except ValueError:
            return "not JSON"
        return None if found == version else f"of version {found}, not {version}"

    return check


X86_64 = elf(62)
AARCH64 = elf(183)
MACHINES = {"amd64": X86_64, "arm64": AARCH64}
LINUX_DIRS = {"amd64": "x86_64-linux", "arm64": "aarch64-linux"}


def macos_bundle(path):
    return {
        f"{path}/Contents/MacOS/quillmere": universal_macos,
        f"{path}/Contents/Info.plist": plist,
        f"{path}/Contents/PkgInfo": text,
    }


def lv2_bundle(path, machine):
    return {f"{path}/manifest.ttl": turtle, f"{path}/quillmere.ttl": turtle, f"{path}/quillmere.so": machine}


def docs(package):
    return {f"usr/share/doc/{package}/copyright": text, f"usr/share/doc/{package}/changelog.gz": gzipped}


def plugins_deb(arch):
    """quillmere_<version>_<arch>.deb: each format where the Linux hosts look,
    and the example PipeWire fragment."""
    machine = MACHINES[arch]
    bundle = "usr/lib/vst3/quillmere.vst3/Contents"
    return {
        f"{bundle}/{LINUX_DIRS[arch]}/quillmere.so": machine,
        f"{bundle}/Resources/moduleinfo.json": json_file,
        "usr/lib/clap/quillmere.clap": machine,
        **lv2_bundle("usr/lib/lv2/quillmere.lv2", machine),
        "usr/share/doc/quillmere/examples/hum-free-microphone.conf": text,
        **docs("quillmere"),
    }


def tool_deb(arch):
    """quillmere-render_<version>_<arch>.deb: the program and its man page."""
    return {
        "usr/bin/quillmere-render": MACHINES[arch],
        "usr/share/man/man1/quillmere-render.1.gz": gzipped,
        **docs("quillmere-render"),
    }


def zip_tree():
    """quillmere-<version>.zip: every format for every system."""
    vst3 = "VST3/quillmere.vst3/Contents"
    return {
        f"{vst3}/x86_64-linux/quillmere.so": X86_64,
        f"{vst3}/aarch64-linux/quillmere.so": AARCH64,
        f"{vst3}/x86_64-win/quillmere.vst3": windows_dll,
        **macos_bundle("VST3/quillmere.vst3"),
        f"{vst3}/Resources/moduleinfo.json": json_file,
        "CLAP/x86_64-linux/quillmere.clap": X86_64,
        "CLAP/aarch64-linux/quillmere.clap": AARCH64,
        "CLAP/x86_64-win/quillmere.clap": windows_dll,
        **macos_bundle("CLAP/macos/quillmere.clap"),
        **lv2_bundle("LV2/x86_64-linux/quillmere.lv2", X86_64),
        **lv2_bundle("LV2/aarch64-linux/quillmere.lv2", AARCH64),
    }


def web_zip():
    """quillmere-web-<version>.zip: the page, a folder of static files."""
    site = "quillmere-web"
    return {f"{site}/index.html": text, f"{site}/app.js": text, f"{site}/style.css": text,
            f"{site}/quillmere.js": text, f"{site}/quillmere.wasm": wasm_module,
            f"{site}/notch-model.wasm": wasm_module}


def npm_version(version):
    """npm's three numbers for the project's four: 1.3.0.1 is 1.3.0-1."""
    major_minor_patch, _, tweak = version.rpartition(".")
    return f"{major_minor_patch}-{tweak}"


def npm_tarball(version):
    """quillmere-web-<npm version>.tgz: the node as an npm package."""
    return {"package/package.json": npm_manifest(npm_version(version)), "package/quillmere.js": text,
            "package/quillmere.d.ts": text, "package/quillmere.wasm": wasm_module, "package/README.md": text,
            "package/LICENSE": text}


# ---------------------------------------------------------------------------
# The packages' files, as they hold them.


def deb_files(deb):
    """The regular files of a Debian package's data, by path without the leading ./"""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], check=True, capture_output=True).stdout
    files = {}
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        for member in archive:
            if member.isfile():
                files[member.name.removeprefix("./")] = archive.extractfile(member).read()
    return files


def tgz_files(path):
    with tarfile.open(path, "r:gz") as archive:
        return {member.name: archive.extractfile(member).read() for member in archive if member.isfile()}


def zip_files(path):
    with zipfile.ZipFile(path) as archive:
        return {info.filename: archive.read(info) for info in archive.infolist() if not info.is_dir()}


def layout_problems(files, layout):
    for path in sorted(set(layout) - set(files)):
        yield f"no {path}"
    for path in sorted(set(files) - set(layout)):
        yield f"{path}, which it should not hold"
    for path in sorted(set(layout) & set(files)):
        wrong = layout[path](files[path])
        if wrong:
            yield f"{path} is {wrong}"


def control_field(deb, field):
    run = subprocess.run(["dpkg-deb", "--field", deb, field], check=True, capture_output=True, text=True)
    return run.stdout.strip()


def linked_libraries(program):
    """The shared libraries an ELF program names (DT_NEEDED)."""
    run = subprocess.run(["readelf", "--dynamic", "--wide", program], check=True, capture_output=True, text=True)
    return [line.split("[", 1)[1].split("]", 1)[0] for line in run.stdout.splitlines() if "(NEEDED)" in line]


def package_of(library, arch):
    """The installed package that holds library for arch, as dpkg knows it."""
    triplet = {"amd64": "x86_64-linux-gnu", "arm64": "aarch64-linux-gnu"}[arch]
    for pattern in (f"/lib/{triplet}/{library}", f"/usr/lib/{triplet}/{library}"):
        run = subprocess.run(["dpkg", "-S", pattern], capture_output=True, text=True)
        if run.returncode == 0:
            return run.stdout.split(":", 1)[0].split(",")[0].strip()
    return None


def dependency_problems(deb, files, arch, work):
    """Each library quillmere-render links is in its package's Depends."""
    program = Path(work) / f"quillmere-render-{arch}"
    program.write_bytes(files["usr/bin/quillmere-render"])
    depends = {part.split()[0].split(":")[0] for part in control_field(deb, "Depends").replace("|", ",").split(",")
               if part.strip()}
    for library in linked_libraries(program):
        package = package_of(library, arch)
        if package is None:
            yield f"links {library}, which no installed package holds"
        elif package not in depends:
            yield f"links {library} of {package}, which Depends does not name ({', '.join(sorted(depends))})"


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    dist, version = Path(argv[1]), argv[2]
    packages = {f"quillmere-{version}.zip": zip_tree(), f"quillmere-web-{version}.zip": web_zip(),
                f"quillmere-web-{npm_version(version)}.tgz": npm_tarball(version)}
    for arch in MACHINES:
        packages[f"quillmere_{version}_{arch}.deb"] = plugins_deb(arch)
        packages[f"quillmere-render_{version}_{arch}.deb"] = tool_deb(arch)
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for name, layout in packages.items():
            failed = not package_holds(dist, name, layout, work) or failed
    return 1 if failed else 0


def package_holds(dist, name, layout, work):
    """Whether the package name in dist holds what layout says, each problem told."""
    path = dist / name
    if not path.is_file():
        print(f"FAIL: {name}: there is no such package in {dist}")
        return False
    read = zip_files if name.endswith(".zip") else tgz_files if name.endswith(".tgz") else deb_files
    files = read(path)
    found = list(layout_problems(files, layout))
    if name.startswith("quillmere-render_") and not found:
        arch = name.rsplit("_", 1)[1].removesuffix(".deb")
        found = list(dependency_problems(path, files, arch, work))
    for problem in found:
        print(f"FAIL: {name}: {problem}")
    if not found:
        print(f"ok: {name} holds its {len(layout)} files, as README.md says")
    return not found


if __name__ == "__main__":
    sys.exit(main(sys.argv))

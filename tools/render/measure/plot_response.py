# Draws the table that `quillmere-render response` writes: the magnitude and the
# phase of each curve, and the level of each file's content when there are any,
# over a logarithmic frequency axis.
#
#   python3 plot_response.py formats                       the formats it can write, one line
#   python3 plot_response.py draw TABLE.csv OUT FORMAT TITLE
#
# quillmere-render runs this text with python3 -c. Exit status 3 says that
# matplotlib is missing; any other failure is told in one line on stderr, with
# status 1.
import csv
import shutil
import sys

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    sys.exit(3)

# What would make a file differ from one run or one matplotlib to the next (its
# version, the date), left out where the format's writer takes the key.
UNSTAMPED = {
    "png": {"Software": None},
    "svg": {"Creator": None, "Date": None},
    "svgz": {"Creator": None, "Date": None},
    "pdf": {"Creator": None, "Producer": None, "CreationDate": None},
}


def formats():
    names = set(plt.figure().canvas.get_supported_filetypes())
    # PGF lays its text out with a TeX system, which may not be installed.
    if shutil.which(matplotlib.rcParams["pgf.texsystem"]) is None:
        names.discard("pgf")
    print(" ".join(sorted(names)))


def columns(path):
    with open(path, newline="") as table:
        rows = list(csv.reader(table))
    names, values = rows[0], list(zip(*[[float(v) for v in row] for row in rows[1:]]))
    return names, values


def draw(table, out, form, title):
    names, values = columns(table)
    frequency = values[0]
    kinds = {"magnitude_db": [], "phase_deg": [], "level_db": []}
    for name, column in zip(names[1:], values[1:]):
        label, _, kind = name.rpartition(" ")
        kinds[kind].append((label, column))

    panels = [("magnitude_db", "magnitude (dB)"), ("phase_deg", "phase (degrees)")]
    if kinds["level_db"]:
        panels.append(("level_db", "level (dB of a full-scale sine)"))
    figure, axes = plt.subplots(len(panels), 1, sharex=True, figsize=(8, 2.6 * len(panels) + 0.6))
    for axis, (kind, axis_label) in zip(axes, panels):
        for label, column in kinds[kind]:
            axis.plot(frequency, column, label=label, linewidth=1)
        axis.set_xscale("log")
        axis.set_ylabel(axis_label)
        axis.grid(True, which="both", linewidth=0.3)
        axis.legend(fontsize="small", loc="lower left")
    axes[0].set_title(title)
    axes[1].set_yticks(range(-180, 181, 90))
    axes[-1].set_xlabel("frequency (Hz)")
    axes[-1].set_xlim(frequency[0], frequency[-1])
    figure.tight_layout()
    matplotlib.rcParams["svg.hashsalt"] = "quillmere-render"
    stamp = {"metadata": UNSTAMPED[form]} if form in UNSTAMPED else {}
    figure.savefig(out, format=form, dpi=80, **stamp)


try:
    if sys.argv[1] == "formats":
        formats()
    else:
        draw(*sys.argv[2:6])
except Exception as error:
    print(f"{type(error).__name__}: {error}", file=sys.stderr)
    sys.exit(1)

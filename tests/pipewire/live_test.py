#!/usr/bin/python3
"""The LV2 bundle live in PipeWire, as a Linux desktop runs it.

The test starts a PipeWire of its own, headless and private (its own runtime
directory, D-Bus session bus, configuration and state, with only the bundle
under test on LV2_PATH), and checks the configuration fragment that
`quillmere-render pipewire --hum 49.93 --harmonics 3 --install` puts into
its pipewire.conf.d (the fundamental and its harmonics 2, 3 and 4, each a
quillmere notch):

- PipeWire starts as Debian configures it, and then, after a restart with the
  fragment in place, `pw-cli ls Node` lists its "Hum-free microphone";
- with the plug-in missing from LV2_PATH, PipeWire still starts (without that
  microphone: a fragment must not take a user's audio down);
- a stand-in microphone, fed by pw-play with speech (espeak-ng) and mains hum at
  49.93 Hz with its harmonics, is recorded by pw-record together with the
  Hum-free microphone, as the two channels of one recording, so that both are in
  one time base; WirePlumber links the fragment's capture side to it;
- the Hum-free microphone gives the bits that quillmere-render gives through the
  same bundle at the fragment's Cutoffs, after the latency the filter-chain adds,
  and those Cutoffs are the ones quillmere-render's --notch places;
- each notched harmonic drops at least 40 dB, and the speech band above the
  notches keeps its level within 0.5 dB;
- `--sink --install` adds a "Hum-free output", an Audio/Sink of two channels,
  and `--uninstall` takes both away again, leaving no file of theirs.

An external client that is late for its cycle of the graph loses that cycle's
samples, and under load pw-record may be (PipeWire waits for nothing
downstream: stopping pw-play for half a second loses nothing, stopping
pw-record for 50 ms loses what the graph gave it meanwhile). The test keeps
its files in memory where it can (/dev/shm), so that pw-record never waits for
a disk, waits for the recording to hold the fixture's end before it stops
pw-record, and records again, up to RECORDINGS times, while the stand-in
microphone's channel shows samples lost; the other checks are made on a
recording that lost none.

Usage: live_test.py --bundle quillmere.lv2 --render quillmere-render
                    --session test-session.conf
Exits 0 when every check passes, 1 when one fails, and 77 with one line when
PipeWire cannot start here. Everything it starts is stopped when it ends, also
on a failure or a signal, and with it when it is killed.
"""

import argparse
import ctypes
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Debian's python3-numpy and python3-soundfile measure; main() says which one
# is missing.
try:
    import numpy as np
    import soundfile
except ImportError as missing:
    np = soundfile = None
    missing_module = missing

SKIP = 77

RATE = 48000
# The hum the fixture carries: each harmonic of the fundamental with its
# amplitude. The fragment notches the fundamental and HARMONICS above it (as
# quillmere-render's --harmonics counts them); the one above those passes.
HUM_HZ = 49.93
HARMONICS = 3
HUM = {1: 0.1, 2: 0.05, 3: 0.03, 4: 0.01, 5: 0.005}
NOTCHED = tuple(range(1, HARMONICS + 2))
Q = 10
MIN_DROP_DB = 40.0
# The third octaves up to 8 kHz (their centres) whose lower edge lies above the
# notches' skirts: speech (15 % above its centre, a Q 10 notch takes less than
# 0.5 dB, so the top notch's skirt ends at 230 Hz: from the band at 316 Hz on).
HALF_BAND = 10 ** (1 / 20)  # from a band's centre to each of its edges
SPEECH_BANDS_HZ = [c for c in (1000 * 10 ** (k / 10) for k in range(-10, 10))
                   if c / HALF_BAND > 1.15 * HUM_HZ * NOTCHED[-1]]
MAX_SPEECH_CHANGE_DB = 0.5
SPEECH = "Every word stays clear while the hum goes away."
# The silence after the hum, in which the slowest notch, the fundamental's,
# rings down by 80 dB.
TAIL_S = 0.6

HUM_FREE = "Hum-free microphone"
HUM_FREE_OUTPUT = "Hum-free output"
MICROPHONE = "quillmere-test.microphone"
MICROPHONE_FEED = "quillmere-test.microphone-feed"
RECORDER = "quillmere-test.recorder"
# PipeWire's own programs, which the test cannot do without: where one is
# missing, PipeWire cannot run here.
PIPEWIRE_PROGRAMS = ("pipewire", "wireplumber", "dbus-daemon", "pw-cli", "pw-link", "pw-play", "pw-record",
                     "pw-metadata")
WAIT_S = 10
# The test's additions to the configuration, as a file of pipewire.conf.d.
TEST_SESSION = "10-quillmere-test-session.conf"
# How long a PipeWire tool may take to answer (a tool that meets a PipeWire
# ending may wait for it for ever), with room for a machine under load.
ANSWER_S = 5
# Recordings made at most, while the stand-in microphone's channel shows that
# pw-record lost samples. With the whole suite at six jobs beside it on two
# cores, about one recording in five loses some, and one run in ten needed a
# third recording; five leave room, and a fault of the fragment or the plug-in
# is told all the same (it is the Hum-free microphone's channel that shows it,
# not the stand-in's).
RECORDINGS = 5


class Skip(Exception):
    """PipeWire cannot start on this machine."""


class Failure(Exception):
    """A check that cannot go on: the message says what failed."""


class Stopped(Exception):
    def __init__(self, signum):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


def on_signal(signum, _frame):
    raise Stopped(signum)


libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def die_with_parent():
    """Run in each child before it starts: a SIGKILL of the test (CTest's
    timeout) gives its processes a SIGTERM rather than leaving them behind."""
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def say(line):
    print(line, flush=True)


class Checks:
    def __init__(self):
        self.failed = 0

    def check(self, passed, ok, fail):
        say(("ok: " + ok) if passed else ("FAIL: " + fail))
        self.failed += not passed
        return passed


# --- the private PipeWire --------------------------------------------------

WORK_PREFIX = "quillmere-pipewire-"


def work_base():
    """Memory (/dev/shm) where it may be written, so that pw-record, which
    writes the recording from its real-time thread, never waits for a disk;
    else the temporary directory."""
    shm = "/dev/shm"
    return shm if os.path.isdir(shm) and os.access(shm, os.W_OK | os.X_OK) else tempfile.gettempdir()


def remove_leftovers():
    """The work directories of runs that were killed (SIGKILL leaves no time
    to clean up), where their owner is gone."""
    for work in glob.glob(os.path.join(work_base(), WORK_PREFIX + "*")):
        try:
            with open(os.path.join(work, "owner")) as owner:
                os.kill(int(owner.read()), 0)
        except ProcessLookupError:
            shutil.rmtree(work, ignore_errors=True)
        except (OSError, ValueError):
            pass  # another user's, one just made, or one whose owner runs


class Session:
    """A PipeWire, WirePlumber and D-Bus session bus of the test's own, in a
    temporary directory that holds their runtime directory, configuration and
    state; every process it starts is stopped by stop_all()."""

    def __init__(self, bundle):
        remove_leftovers()
        self.work = tempfile.mkdtemp(prefix=WORK_PREFIX, dir=work_base())
        with open(self.path("owner"), "w") as owner:
            owner.write(str(os.getpid()))
        self.runtime = self.path("runtime")
        os.mkdir(self.runtime, 0o700)
        self.drop_ins = self.path("config/pipewire/pipewire.conf.d")
        os.makedirs(self.drop_ins)
        # LV2_PATH replaces lilv's search path: only the bundle under test, or
        # nothing at all.
        self.with_bundle = self.path("lv2")
        os.mkdir(self.with_bundle)
        os.symlink(os.path.realpath(bundle), os.path.join(self.with_bundle, "quillmere.lv2"))
        self.without_bundle = self.path("no-lv2")
        os.mkdir(self.without_bundle)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("PIPEWIRE_", "PULSE_", "JACK_", "WIREPLUMBER_", "LV2_"))
                    and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, PIPEWIRE_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=self.path("config"), XDG_STATE_HOME=self.path("state"),
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.runtime, "bus"))
        self.processes = []
        self.pipewire = self.wireplumber = None

    def path(self, name):
        return os.path.join(self.work, name)

    def spawn(self, name, argv, **kwargs):
        log = open(self.path(name + ".log"), "ab")
        process = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   preexec_fn=die_with_parent, **kwargs)
        log.close()
        process.name = name
        self.processes.append(process)
        return process

    def log_tail(self, name):
        try:
            with open(self.path(name + ".log"), errors="replace") as log:
                lines = [line.strip() for line in log if line.strip()]
            return lines[-1] if lines else "no output"
        except OSError:
            return "no output"

    def stop(self, process, sig=signal.SIGTERM):
        if process is None or process.poll() is not None:
            return
        process.send_signal(sig)
        try:
            process.wait(3)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def stop_all(self):
        for process in reversed(self.processes):
            self.stop(process)
        shutil.rmtree(self.work, ignore_errors=True)

    def run(self, *argv):
        """A tool's standard output, run in the session's environment; a
        Failure with its last line when it fails, or when it has not answered
        within ANSWER_S."""
        try:
            done = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=ANSWER_S)
        except subprocess.TimeoutExpired:
            raise Failure("%s: no answer within %d s" % (" ".join(argv), ANSWER_S))
        if done.returncode != 0:
            lines = (done.stderr or done.stdout).strip().splitlines()
            raise Failure("%s: %s" % (" ".join(argv), lines[-1] if lines else "status %d" % done.returncode))
        return done.stdout

    def wait_for(self, what, ready, watched=()):
        """Polls ready() until it holds; a Failure when one of the watched
        processes ends first, or after WAIT_S."""
        deadline = time.monotonic() + WAIT_S
        while True:
            try:
                if ready():
                    return
            except Failure:
                pass
            for process in watched:
                if process.poll() is not None:
                    raise Failure("%s: %s ended (status %d): %s" %
                                  (what, process.name, process.returncode, self.log_tail(process.name)))
            if time.monotonic() > deadline:
                raise Failure("%s: not within %d s" % (what, WAIT_S))
            time.sleep(0.05)

    def start_bus(self):
        bus = self.spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                         "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"]])
        socket = os.path.join(self.runtime, "bus")
        self.wait_for("the D-Bus session bus", lambda: os.path.exists(socket), [bus])

    def start_pipewire(self, lv2_path):
        self.env["LV2_PATH"] = lv2_path
        self.pipewire = self.spawn("pipewire", ["pipewire"])
        self.wait_for("PipeWire", lambda: bool(self.run("pw-cli", "info", "0")), [self.pipewire])

    def start_wireplumber(self):
        self.wireplumber = self.spawn("wireplumber", ["wireplumber"])

    def restart_pipewire(self, lv2_path):
        """As systemctl --user restart pipewire does: WirePlumber, bound to
        PipeWire, goes with it (it ends when PipeWire does)."""
        self.stop(self.wireplumber)
        self.stop(self.pipewire)
        self.start_pipewire(lv2_path)

    def nodes(self):
        """Each node `pw-cli ls Node` lists, as its properties."""
        nodes = []
        for line in self.run("pw-cli", "ls", "Node").splitlines():
            if re.match(r"\s*id \d+, type PipeWire:Interface:Node", line):
                nodes.append({"id": line.split()[1].rstrip(",")})
            elif nodes and (pair := re.match(r'\s*\*?\s*([\w.-]+) = "(.*)"$', line)):
                nodes[-1][pair[1]] = pair[2]
        return nodes

    def node(self, **wanted):
        found = [n for n in self.nodes() if all(n.get(k.replace("_", ".")) == v for k, v in wanted.items())]
        return found[0] if found else None

    def state_of(self, node_id):
        state = re.search(r'state: "(\w+)"', self.run("pw-cli", "info", node_id))
        return state[1] if state else None

    def links(self):
        """Every link as (output port, input port), from `pw-link -l`."""
        links, port = set(), None
        for line in self.run("pw-link", "-l").splitlines():
            if line.lstrip().startswith("|->"):
                links.add((port, line.split("|->", 1)[1].strip()))
            elif not line.lstrip().startswith("|<-"):
                port = line.strip()
        return links

    def ports(self, node_name, flag):
        return [p for p in self.run("pw-link", flag).split() if p.startswith(node_name + ":")]

    def quantum(self):
        found = re.search(r"key:'clock.quantum' value:'(\d+)'", self.run("pw-metadata", "-n", "settings"))
        return int(found[1]) if found else None


# --- the fixture -------------------------------------------------------------


def make_fixture(session, sox, path):
    """Speech from espeak-ng at the graph's rate, in mains hum that fades in
    before it and out after it, then silence, in which the notches ring down
    (and of which pw-play leaves out its last, partial block)."""
    spoken, resampled = session.path("speech.wav"), session.path("speech48.wav")
    for argv in (["espeak-ng", "-w", spoken, SPEECH],
                 [sox, spoken, "-r", str(RATE), "-e", "floating-point", "-b", "32", resampled]):
        done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if done.returncode != 0:
            raise Failure("%s: %s" % (" ".join(argv), done.stderr.strip() or "status %d" % done.returncode))
    speech, _ = soundfile.read(resampled, dtype="float64")
    speech *= 0.5 / np.max(np.abs(speech))
    lead, fade, tail = int(0.25 * RATE), int(0.05 * RATE), int(TAIL_S * RATE)
    hum_length = lead + len(speech) + lead
    n = np.arange(hum_length)
    hum = sum(a * np.sin(2 * np.pi * HUM_HZ * k * n / RATE + k) for k, a in HUM.items())
    ramp = 0.5 - 0.5 * np.cos(np.pi * np.arange(fade) / fade)
    hum[:fade] *= ramp
    hum[-fade:] *= ramp[::-1]
    samples = np.zeros(hum_length + tail)
    samples[:hum_length] = hum
    samples[lead:lead + len(speech)] += speech
    fixture = samples.astype(np.float32)
    soundfile.write(path, fixture, RATE, subtype="FLOAT")
    return fixture


# --- the live run -----------------------------------------------------------


def start_linking(session):
    """WirePlumber, and the wait until it has linked the stand-in microphone to
    the fragment's capture side."""
    session.start_wireplumber()

    def capture_linked():
        nodes = {n.get("node.name"): n for n in session.nodes()}
        return any(out.startswith(MICROPHONE + ":") and
                   nodes.get(into.split(":")[0], {}).get("media.class") == "Stream/Input/Audio"
                   for out, into in session.links())
    session.wait_for("WirePlumber linking the stand-in microphone to the fragment's capture side",
                     capture_linked, [session.wireplumber])


def size_of(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


def record_live(session, fixture_path, recording):
    """Plays the fixture into the stand-in microphone while pw-record records
    it (left) and the Hum-free microphone (right) in one stream."""
    hum_free = session.node(node_description=HUM_FREE, media_class="Audio/Source")
    recorder = session.spawn("pw-record", ["pw-record", "--target", "0", "-P", "{ node.name = %s }" % RECORDER,
                                           "--rate", str(RATE), "--channels", "2", "--channel-map", "FL,FR",
                                           "--format", "f32", recording])
    session.wait_for("pw-record's ports", lambda: len(session.ports(RECORDER, "-i")) == 2, [recorder])
    sources = (session.ports(MICROPHONE, "-o"), session.ports(hum_free["node.name"], "-o"))
    for ports, name in zip(sources, ("the stand-in microphone", HUM_FREE)):
        if len(ports) != 1:
            raise Failure("%s has %d output ports (%s), not one" % (name, len(ports), " ".join(ports)))
    for (port,), channel in zip(sources, ("FL", "FR")):
        session.run("pw-link", port, "%s:input_%s" % (RECORDER, channel))
    recorder_id = session.node(node_name=RECORDER)["id"]
    session.wait_for("pw-record running", lambda: session.state_of(recorder_id) == "running", [recorder])

    player = session.spawn("pw-play", ["pw-play", "--target", MICROPHONE_FEED, fixture_path])
    try:
        player.wait(WAIT_S)
    except subprocess.TimeoutExpired:
        raise Failure("pw-play did not end within %d s" % WAIT_S)
    if player.returncode != 0:
        raise Failure("pw-play ended with status %d: %s" % (player.returncode, session.log_tail("pw-play")))
    # pw-play ends once the graph has taken its last samples, which reach
    # pw-record in the same cycle: two more cycles in the file (it grows a
    # cycle at a time), and the fixture's end is in. Then a signal is how
    # pw-record is told to end (it closes the file, and exits with status 1
    # all the same); the recording tells whether it recorded.
    cycle_bytes = (session.quantum() or 1024) * 2 * 4
    played = size_of(recording)
    session.wait_for("pw-record recording two cycles past the fixture's end",
                     lambda: size_of(recording) >= played + 2 * cycle_bytes, [recorder])
    session.stop(recorder, signal.SIGINT)


# --- the measurements -------------------------------------------------------


def offset_of(part, whole):
    """Where part lies in whole: the peak of their cross-correlation."""
    size = 1 << int(len(whole) + len(part)).bit_length()
    correlation = np.fft.irfft(np.fft.rfft(whole.astype(np.float64), size) *
                               np.conj(np.fft.rfft(part.astype(np.float64), size)), size)
    lag = int(np.argmax(correlation))
    return lag if lag < size // 2 else lag - size


def first_difference(a, b):
    """The first sample whose bits differ, or None."""
    n = min(len(a), len(b))
    differ = np.flatnonzero(a[:n].view(np.uint32) != b[:n].view(np.uint32))
    return int(differ[0]) if len(differ) else (None if len(a) == len(b) else n)


def spectrum_at(x, hz):
    """The spectrum of all of x at hz."""
    return abs(np.sum(x.astype(np.float64) * np.exp(-2j * np.pi * hz * np.arange(len(x)) / RATE)))


def band_energies(x):
    power = np.abs(np.fft.rfft(x.astype(np.float64))) ** 2
    hz = np.fft.rfftfreq(len(x), 1 / RATE)
    return [np.sum(power[(hz >= c / HALF_BAND) & (hz < c * HALF_BAND)]) for c in SPEECH_BANDS_HZ]


def fragment_cutoffs(fragment):
    """The Cutoff of each notch in the fragment, in chain order, and its Q."""
    with open(fragment) as text:
        controls = re.findall(r"\bcontrol = \{ cutoff = ([-+0-9.eE]+) q = ([-+0-9.eE]+) \}", text.read())
    if len(controls) != len(NOTCHED):
        raise Failure("%s: %d notches with a cutoff and a Q, not %d" % (fragment, len(controls), len(NOTCHED)))
    if any(q != "%g" % Q for _, q in controls):
        raise Failure("%s: a notch of Q %s, not %g" % (fragment, " ".join(q for _, q in controls), Q))
    return [cutoff for cutoff, _ in controls]


def render(render_program, bundle, source, output, stages):
    """quillmere-render's output for source through bundle, with a stage of
    Q 10 for each of stages."""
    argv = [render_program, "--plugin", bundle, source, "-o", output, "--quiet", "--set", "Q=%g" % Q]
    for stage in stages:
        argv += ["--stage", stage]
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if done.returncode != 0:
        raise Failure("%s: %s" % (" ".join(argv), done.stderr.strip() or "status %d" % done.returncode))
    return soundfile.read(output, dtype="float32")[0]


def read_recording(recording):
    """The stand-in microphone's channel and the Hum-free microphone's."""
    recorded, rate = soundfile.read(recording, dtype="float32")
    if rate != RATE or recorded.ndim != 2 or recorded.shape[1] != 2:
        raise Failure("%s: %s Hz, %s, not two channels at %d Hz" % (recording, rate, recorded.shape, RATE))
    return np.ascontiguousarray(recorded[:, 0]), np.ascontiguousarray(recorded[:, 1])


def carried_from(fixture, microphone):
    """Where the fixture starts in the stand-in microphone's channel, and the
    first sample of the fixture that it does not carry unchanged (None when
    it carries all of it)."""
    start = offset_of(fixture, microphone)
    carried = microphone[max(start, 0):start + len(fixture)]
    return start, (first_difference(carried, fixture) if start >= 0 else 0)


def record_whole(session, checks, fixture, fixture_path, recording):
    """A recording in which the stand-in microphone carried the whole fixture:
    recorded again while pw-record has lost samples, RECORDINGS times at
    most. Returns the two channels and where the fixture starts."""
    for attempt in range(1, RECORDINGS + 1):
        record_live(session, fixture_path, recording)
        microphone, hum_free = read_recording(recording)
        start, lost = carried_from(fixture, microphone)
        if lost is None or attempt == RECORDINGS:
            break
        say("the stand-in microphone's channel is not the fixture from sample %s of it on: pw-record lost "
            "samples (a client late for its cycle loses that cycle's); recording again (%d of %d)" %
            (lost, attempt + 1, RECORDINGS))
    checks.check(lost is None,
                 "the stand-in microphone carried the fixture unchanged (from sample %d of the recording)" % start,
                 "the stand-in microphone did not carry the fixture unchanged in %d recordings: from sample %s of"
                 " it on in the last" % (RECORDINGS, lost))
    return microphone, hum_free, start


def measure(session, checks, args, fragment, microphone, hum_free, start):
    """The recording against quillmere-render through the same bundle, and
    the Hum-free microphone against the stand-in one."""
    # What the plug-in gives for the microphone's signal, offline through the
    # same bundle: at the fragment's Cutoffs, and placed by --notch.
    source = session.path("microphone.wav")
    soundfile.write(source, microphone, RATE, subtype="FLOAT")
    cutoffs = fragment_cutoffs(fragment)
    at_cutoffs = render(args.render, args.bundle, source, session.path("at-cutoffs.wav"),
                        ["Cutoff=" + c for c in cutoffs])
    placed = render(args.render, args.bundle, source, session.path("placed.wav"),
                    ["notch=%.10g" % (HUM_HZ * k) for k in NOTCHED])
    placement = "the fragment's Cutoffs (%s) are %%s that quillmere-render --notch chooses for %s Hz at %d Hz" % (
        ", ".join(cutoffs), ", ".join("%.10g" % (HUM_HZ * k) for k in NOTCHED), RATE)
    checks.check(first_difference(at_cutoffs, placed) is None, placement % "the ones",
                 placement % "not the ones")

    latency = offset_of(at_cutoffs, hum_free)
    live = hum_free[max(latency, 0):]
    differ = first_difference(live, at_cutoffs[:len(live)])
    checks.check(latency >= 0 and differ is None,
                 "the %s gives quillmere-render's output through the same bundle, bit for bit" % HUM_FREE,
                 "the %s differs from quillmere-render's output through the same bundle from sample %s on"
                 " (of %d, at a latency of %d samples)" % (HUM_FREE, differ, len(live), latency))
    quantum = session.quantum()
    say("latency the filter-chain adds: %d samples (%.1f ms), in a graph of %s samples a cycle at %d Hz" %
        (latency, 1000 * latency / RATE, quantum, RATE))

    # The hum's harmonics and the speech band: the Hum-free microphone against
    # the stand-in one, aligned, each from the fixture's start to the end of
    # the recording. Each holds all of its signal (silence before, and after
    # the notches have rung down), so the one's spectrum is the other's times
    # the chain's response: a harmonic's drop is the chain's at its frequency,
    # whatever the speech holds there.
    length = min(len(microphone) - start, len(hum_free) - start - latency)
    dry = microphone[start:start + length]
    wet = hum_free[start + latency:start + latency + length]
    for k in NOTCHED:
        hz = HUM_HZ * k
        drop = 20 * np.log10(spectrum_at(dry, hz) / max(spectrum_at(wet, hz), 1e-30))
        checks.check(drop >= MIN_DROP_DB, "%.2f Hz dropped %.1f dB (at least %g)" % (hz, drop, MIN_DROP_DB),
                     "%.2f Hz dropped only %.1f dB (at least %g)" % (hz, drop, MIN_DROP_DB))
    changes = [10 * np.log10(w / d) for w, d in zip(band_energies(wet), band_energies(dry))]
    worst = int(np.argmax(np.abs(changes)))
    checks.check(abs(changes[worst]) <= MAX_SPEECH_CHANGE_DB,
                 "the speech band (third octaves, %.0f Hz to %.0f Hz) kept: %+.3f dB at most, at %.0f Hz" %
                 (SPEECH_BANDS_HZ[0] / HALF_BAND, SPEECH_BANDS_HZ[-1] * HALF_BAND, changes[worst],
                  SPEECH_BANDS_HZ[worst]),
                 "the speech band changed %+.2f dB in the third octave at %.0f Hz (at most %g)" %
                 (changes[worst], SPEECH_BANDS_HZ[worst], MAX_SPEECH_CHANGE_DB))


# --- the checks in order ----------------------------------------------------


def pipewire_command(session, args, *options):
    """quillmere-render pipewire with options on the bundle under test, in the
    session's environment (XDG_CONFIG_HOME is the session's, where --install
    puts the fragment): what it told."""
    return session.run(args.render, "pipewire", "--plugin", args.bundle, *options)


def hum_options():
    return ["--hum", "%g" % HUM_HZ, "--harmonics", str(HARMONICS)]


def check_install(session, checks, args):
    """The fragment put in place by the command, as a user does; its path."""
    told = pipewire_command(session, args, *hum_options(), "--install")
    fragment = os.path.join(session.drop_ins, "quillmere-hum-free-microphone.conf")
    checks.check(os.path.isfile(fragment) and ("wrote " + fragment) in told and
                 "systemctl --user restart pipewire" in told,
                 "quillmere-render pipewire %s --install wrote %s and told how to restart PipeWire" %
                 (" ".join(hum_options()), os.path.basename(fragment)),
                 "quillmere-render pipewire --install did not write %s and tell how to restart PipeWire: %s" %
                 (fragment, told.strip()))
    return fragment


def check_output_and_uninstall(session, checks, args):
    """A hum-free output beside the microphone, and then neither, each after
    a restart."""
    pipewire_command(session, args, "--sink", *hum_options(), "--install")
    session.restart_pipewire(session.with_bundle)
    session.start_wireplumber()
    output = session.node(node_description=HUM_FREE_OUTPUT, media_class="Audio/Sink")
    ports = []
    if output is not None:
        session.wait_for("the %s's input ports" % HUM_FREE_OUTPUT,
                         lambda: len(session.ports(output["node.name"], "-i")) == 2, [session.wireplumber])
        ports = session.ports(output["node.name"], "-i")
    checks.check(ports and session.node(node_description=HUM_FREE) is not None,
                 "after --sink --install and a restart, pw-cli ls Node lists the %s (an Audio/Sink, %s) beside "
                 "the %s" % (HUM_FREE_OUTPUT, " ".join(ports), HUM_FREE),
                 "after --sink --install and a restart, pw-cli ls Node lists no Audio/Sink named %s beside the %s"
                 % (HUM_FREE_OUTPUT, HUM_FREE))

    for side in ([], ["--sink"]):
        pipewire_command(session, args, *side, "--uninstall")
    session.restart_pipewire(session.with_bundle)
    left = sorted(os.listdir(session.drop_ins))
    gone = session.node(node_description=HUM_FREE) is None and session.node(node_description=HUM_FREE_OUTPUT) is None
    checks.check(gone and left == [TEST_SESSION],
                 "after --uninstall, --sink --uninstall and a restart, neither is listed, and pipewire.conf.d holds "
                 "only the test's own file",
                 "after --uninstall, --sink --uninstall and a restart: %s listed, pipewire.conf.d holds %s" %
                 ("neither" if gone else "one still", ", ".join(left)))


def run_checks(session, checks, args):
    try:
        session.start_bus()
        session.start_pipewire(session.with_bundle)
    except Failure as reason:
        raise Skip("PipeWire does not start here: %s" % reason)
    checks.check(session.node(node_description=HUM_FREE) is None,
                 "PipeWire started as Debian configures it, without a %s" % HUM_FREE,
                 "a %s before the fragment was put in place" % HUM_FREE)

    # The fragment where a user puts it, beside the test's own additions.
    shutil.copy(args.session, os.path.join(session.drop_ins, TEST_SESSION))
    fragment = check_install(session, checks, args)

    try:
        session.restart_pipewire(session.without_bundle)
        running = session.node(node_name=MICROPHONE) is not None and session.node(node_description=HUM_FREE) is None
    except Failure as reason:
        running = False
        say(str(reason))
    checks.check(running, "with the plug-in missing, PipeWire starts without the %s" % HUM_FREE,
                 "with the plug-in missing, PipeWire does not start as it would without the fragment"
                 " (the filter-chain module wants flags = [ nofail ])")

    session.restart_pipewire(session.with_bundle)
    hum_free = session.node(node_description=HUM_FREE, media_class="Audio/Source")
    if not checks.check(hum_free is not None,
                        "after a restart, pw-cli ls Node lists the %s (%s, an Audio/Source)" %
                        (HUM_FREE, hum_free and hum_free.get("node.name")),
                        "after a restart, pw-cli ls Node lists no Audio/Source named %s: %s" %
                        (HUM_FREE, session.log_tail("pipewire"))):
        return

    fixture_path, recording = session.path("fixture.wav"), session.path("recording.wav")
    fixture = make_fixture(session, args.sox, fixture_path)
    start_linking(session)
    microphone, hum_free, start = record_whole(session, checks, fixture, fixture_path, recording)
    measure(session, checks, args, fragment, microphone, hum_free, start)
    check_output_and_uninstall(session, checks, args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle", required=True, help="the LV2 bundle under test (quillmere.lv2)")
    parser.add_argument("--render", required=True, help="quillmere-render, for the plug-in's own output")
    parser.add_argument("--session", required=True, help="the test's additions to PipeWire's configuration")
    parser.add_argument("--sox", default="sox", help="sox, which resamples the speech")
    args = parser.parse_args()

    missing = [p for p in PIPEWIRE_PROGRAMS if shutil.which(p) is None]
    if missing:
        say("pipewire: skipped: PipeWire cannot run here, %s not installed (scripts/deps.sh test)" %
            ", ".join(missing))
        return SKIP
    if np is None or soundfile is None:
        say("FAIL: %s: %s (Debian: python3-numpy, python3-soundfile)" % (sys.executable, missing_module))
        return 1

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, on_signal)
    checks = Checks()
    session = None
    try:
        session = Session(args.bundle)
        run_checks(session, checks, args)
    except Skip as reason:
        say("pipewire: skipped: %s" % reason)
        return SKIP
    except Failure as reason:
        checks.check(False, "", str(reason))
    except Stopped as stop:
        say("pipewire: stopped by %s" % stop)
        return 128 + stop.signum
    finally:
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(signum, signal.SIG_IGN)
        if session is not None:
            session.stop_all()
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())

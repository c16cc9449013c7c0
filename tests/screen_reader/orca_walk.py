#!/usr/bin/env python3
"""What a blind creator hears of Vorna through Orca, on a walk made with the keyboard alone.

Runs under scripts/with-screen-reader (Orca 43 with speech-dispatcher and espeak-ng, on the
accessibility bus of scripts/with-atspi-bus, on an X server with a window manager and the test
services' PulseAudio daemon). Starts the program given on the command line after Orca, as a
user's desktop does, on an empty library of its own, and walks it with keys typed through the
X server (xdotool): Create Project, a display and a microphone from their pickers, a take with
its countdown, Pause, playback, the playhead, split, select, delete, undo, an export at
1080x1920 with its result card and Open Folder (nothing on this desktop opens folders), Home,
and the project opened again.

At each step it waits for what Orca speaks (the "SPEECH OUTPUT" lines of Orca's debug file)
and checks the words and that they came within the step's bound; it never sleeps for a result.
Meanwhile count_atspi_events.py counts the program's AT-SPI object events; the rates while the
take records and while the export runs are bounded. Every step's words and the rates are
printed, so that a run tells what a user hears. Exits 0 when every check held.
Usage: orca_walk.py PATH_TO_VORNA
"""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# How long a step may take to be heard: a bound against a hang, with room for a loaded machine.
STEP_BOUND = 20.0
# Steady recording and exporting send at most this many AT-SPI events a second, over a span of
# at least RATE_SPAN seconds: a flood is what fills Orca's queue (20-45 events a second did),
# while a short export's few fixed events (its last percent and its result said) are none.
EVENT_RATE_BOUND = 5.0
RATE_SPAN = 3.0
# Key names Orca echoes as they are typed; they are not what the program said.
KEY_ECHOES = {"tab", "return", "space", "right", "left", "up", "down", "delete", "escape",
              "control", "shift", "left control", "left shift", "s", "a", "x", "e", "t", "z"}

failures = []


def message(pattern):
    """`pattern` as one message of an announcement, which may say several joined by ". "."""
    return r"(^|\. )" + pattern + r"($|\. )"


class WalkStopped(Exception):
    """A step failed: the steps after it would start from the wrong place."""


def check(condition, message, fatal=False):
    if not condition:
        failures.append(message)
        print("FAILED: " + message, flush=True)
        if fatal:
            raise WalkStopped(message)
    return condition


class Speech:
    """The utterances of Orca's debug file, each with its time (seconds since the epoch)."""

    # "12:00:01.123456 - SPEECH OUTPUT: 'Record push button.' {'established': False}": the
    # words, then the voice Orca chose.
    LINE = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d+) - SPEECH OUTPUT: '(.*)'\s*(\{[^{}]*\})?\s*(voice=\S+)?\s*$")

    # "12:00:01.234567 - ORCA: Changing locusOfFocus from [push button | A] to [push button | B]. ...":
    # Orca moves on to a new focus, whose presentation follows.
    FOCUS = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d+) - ORCA: Changing locusOfFocus from .* to (.*)\. Notify: ")

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.pending = ""
        self.said = []
        # What Orca did, in the order it did it: ("said", when, text) or ("focus", when, object).
        self.sequence = []

    def poll(self):
        try:
            with open(self.path, "r", errors="replace") as f:
                f.seek(self.offset)
                chunk = f.read()
                self.offset = f.tell()
        except FileNotFoundError:
            return
        self.pending += chunk
        *lines, self.pending = self.pending.split("\n")
        today = datetime.date.today()
        for line in lines:
            match = self.LINE.match(line)
            kind = "said"
            if not match:
                match = self.FOCUS.match(line)
                kind = "focus"
                if not match:
                    continue
            h, m, s, frac, text = match.groups()[:5]
            stamp = datetime.datetime.combine(today, datetime.time(int(h), int(m), int(s)))
            when = stamp.timestamp() + float("0." + frac)
            if when > time.time() + 3600:  # said before midnight
                when -= 86400
            if kind == "focus":
                self.sequence.append((kind, when, text))
                continue
            # Focus speech ends its sentence with a full stop; a message is said as it is.
            self.said.append((when, text.strip().rstrip(".")))
            self.sequence.append((kind, when, self.said[-1][1]))

    def since(self, start):
        self.poll()
        return [(when, text) for when, text in self.said if when >= start]

    def words_since(self, start):
        return [text for _, text in self.since(start) if text.strip().lower() not in KEY_ECHOES]

    def wait_for(self, pattern, start, bound=STEP_BOUND):
        """When `pattern` was heard since `start` and the words it matched, waited for up to
        `bound`: in one utterance, or across the utterances of one presentation (Orca says a
        radio button's name, state and description as several), joined by spaces."""
        regex = re.compile(pattern, re.IGNORECASE)
        deadline = time.time() + bound
        while True:
            said = [(when, text) for when, text in self.since(start) if text.lower() not in KEY_ECHOES]
            for when, text in said:
                if regex.search(text):
                    return when, text
            for first in range(len(said)):
                joined = " ".join(text for _, text in said[first:])
                if regex.search(joined):
                    # The utterance that completed the match is when it was heard.
                    for last in range(first, len(said)):
                        if regex.search(" ".join(text for _, text in said[first:last + 1])):
                            return said[last][0], joined
            if time.time() > deadline:
                return None
            time.sleep(0.05)

    def echoes(self, echo):
        """How many times Orca has echoed the key `echo` so far."""
        self.poll()
        return sum(1 for kind, _, text in self.sequence if kind == "said" and text.strip().lower() == echo)

    def focus_after_echo(self, echo, count, bound=STEP_BOUND):
        """The words of the new focus a key press brought, the press Orca echoed as the
        `count`th `echo`: all that was said after that echo once Orca has moved its focus after
        it and presented the new one. The program holds each key until Orca answers for it,
        and Orca answers only between the events it presents, so under load a press's focus
        is heard late, after the clock has moved on; what came before the press's echo, or
        before Orca's move after it, belongs to earlier presses. Waited for up to `bound`;
        None when Orca did not echo the press."""
        deadline = time.time() + bound
        echoed = focused = None
        while time.time() < deadline:
            self.poll()
            if echoed is None:
                seen = 0
                for index, (kind, _, text) in enumerate(self.sequence):
                    if kind == "said" and text.strip().lower() == echo:
                        seen += 1
                        if seen == count:
                            echoed = index
                            break
            if echoed is not None and focused is None:
                focused = next((index for index in range(echoed + 1, len(self.sequence))
                                if self.sequence[index][0] == "focus"), None)
            if focused is not None:
                after = [(when, text) for kind, when, text in self.sequence[focused + 1:] if kind == "said"
                         and text.strip().lower() not in KEY_ECHOES]
                # The presentation is said at once; quiet for a moment after it, it is whole.
                if after and time.time() - self.sequence[-1][1] >= 0.3:
                    break
            time.sleep(0.05)
        if echoed is None:
            return None
        # Up to the next press's echo, should there be one already.
        end = next((index for index in range(echoed + 1, len(self.sequence)) if self.sequence[index][0] == "said"
                    and self.sequence[index][2].strip().lower() == echo), len(self.sequence))
        return [text for kind, _, text in self.sequence[echoed + 1:end]
                if kind == "said" and text.strip().lower() not in KEY_ECHOES]

    def wait_quiet(self, start, quiet=1.0, bound=STEP_BOUND):
        """Waits until nothing has been said for `quiet` seconds (and at least `quiet` since `start`)."""
        deadline = time.time() + bound
        while time.time() < deadline:
            said = self.since(start)
            last = said[-1][0] if said else start
            if time.time() - max(last, start) >= quiet:
                return
            time.sleep(0.05)


class Walk:
    def __init__(self, program):
        self.program = program
        self.speech = Speech(os.environ["ORCA_DEBUG_FILE"])
        self.home = tempfile.mkdtemp(prefix="vorna-orca-walk.")
        self.videos = os.path.join(self.home, "Videos")
        self.events = os.path.join(self.home, "events.log")
        self.log = []  # (step, words heard)
        self.counter = None
        self.app = None

    # -- the program and the event counter --

    def start(self):
        config = os.path.join(self.home, "config")
        os.makedirs(os.path.join(config, "Vorna"))
        os.makedirs(self.videos)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_VIDEOS_DIR="%s"\n' % self.videos)
        with open(os.path.join(config, "Vorna", "Vorna.conf"), "w") as f:
            f.write("[window]\nsize=@Size(1280 800)\nposition=@Point(0 0)\n")
        env = dict(os.environ)
        for name in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY", "ORCA_DEBUG_FILE",
                     "ORCA_LINE_BUFFERED_FILE", "PYTHONPATH"):
            env.pop(name, None)
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": config,
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "QT_QPA_PLATFORM": "xcb",
            # Nothing opens folders on this desktop: no file manager on the bus, and xdg-open
            # finds no handler and no browser.
            "BROWSER": "false",
            "XDG_DATA_DIRS": os.path.join(self.home, "no-applications"),
        })
        env.pop("XDG_CURRENT_DESKTOP", None)
        self.counter = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "count_atspi_events.py"), "vorna", self.events])
        deadline = time.time() + STEP_BOUND
        while not (os.path.exists(self.events) and "listening" in open(self.events).read()):
            check(time.time() < deadline, "the event counter listens") or sys.exit(1)
            time.sleep(0.05)
        self.app = subprocess.Popen([self.program], env=env, stdout=open(os.path.join(self.home, "vorna.log"), "w"),
                                    stderr=subprocess.STDOUT)

    def stop(self):
        for process in (self.app, self.counter):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        if not failures:
            shutil.rmtree(self.home, ignore_errors=True)
        else:
            shutil.copy(os.environ["ORCA_DEBUG_FILE"], os.path.join(self.home, "orca-debug.log"))
            print("The program's output, the events and Orca's debug output are kept in " + self.home)

    def event_rate(self, start, end):
        count = 0
        with open(self.events) as f:
            for line in f:
                parts = line.split(" ", 1)
                if len(parts) == 2 and parts[1].startswith("object:"):
                    if start <= float(parts[0]) < end:
                        count += 1
        return count / max(end - start, RATE_SPAN)

    def event_times(self, event_type, start):
        """When the program sent `event_type` since `start`, in order."""
        times = []
        with open(self.events) as f:
            for line in f:
                parts = line.strip().split(" ", 1)
                if len(parts) == 2 and parts[1] == event_type and float(parts[0]) >= start:
                    times.append(float(parts[0]))
        return times

    def event_types(self, start, end):
        types = {}
        with open(self.events) as f:
            for line in f:
                parts = line.strip().split(" ", 1)
                if len(parts) == 2 and parts[1].startswith("object:") and start <= float(parts[0]) < end:
                    types[parts[1]] = types.get(parts[1], 0) + 1
        return sorted(types.items(), key=lambda item: -item[1])

    # -- keys and what is heard --

    def key(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "80"] + list(names), check=True)

    def step(self, name, keys, expected, bound=STEP_BOUND, settle=0.0):
        """Types `keys` and waits for each of `expected` (patterns) to be heard, in any order."""
        start = time.time()
        if keys:
            self.key(*keys)
        heard_all = True
        for pattern in expected:
            found = self.speech.wait_for(pattern, start, bound)
            heard_all &= check(found is not None, "%s: heard %r (heard %r)" % (
                name, pattern, self.speech.words_since(start)), fatal=True)
            if found:
                check(found[0] - start <= bound, "%s: %r within %.0f s" % (name, pattern, bound))
        if settle:
            self.speech.wait_quiet(start, settle)
        words = self.speech.words_since(start)
        self.log.append((name, words))
        print("%-34s %s" % (name + ":", " | ".join(words)), flush=True)
        return start, heard_all

    # What Orca echoes for the keys tab_to presses: for Shift+Tab, the Shift that comes first.
    TAB_ECHOES = {"Tab": "tab", "shift+Tab": "left shift"}

    def tab_to(self, name, pattern, limit=40, key="Tab"):
        """Presses `key` until Orca says something that matches `pattern`, reading after each
        press only what that press brought (Speech.focus_after_echo): under load Orca presents
        a focus late, and a walk that read by the clock would take an earlier press's words
        for this one's and act on the wrong control."""
        regex = re.compile(pattern, re.IGNORECASE)
        echo = self.TAB_ECHOES[key]
        start = time.time()
        for _ in range(limit):
            # Every earlier press of the key has been echoed: the next echo is this press's.
            count = self.speech.echoes(echo) + 1
            self.key(key)
            words = self.speech.focus_after_echo(echo, count)
            check(words is not None, "%s: Orca echoed the press of %s (heard %r)" % (
                name, key, self.speech.words_since(start)), fatal=True)
            if regex.search(" ".join(words)):
                heard = self.speech.words_since(start)
                self.log.append((name, heard))
                print("%-34s %s" % (name + ":", " | ".join(words)), flush=True)
                return True
        check(False, "%s: Tab reached %r (heard %r)" % (name, pattern, self.speech.words_since(start)), fatal=True)
        return False

    def once(self, name, start, pattern):
        """`pattern` was said once since `start`."""
        regex = re.compile(pattern, re.IGNORECASE)
        count = sum(1 for w in self.speech.words_since(start) if regex.search(w))
        check(count == 1, "%s: %r said once (said %d times)" % (name, pattern, count))

    # -- the walk --

    def run(self):
        self.start()
        # The home screen opens with the focus on Create Project.
        self.step("start", [], [r"Create Project"], bound=60)
        start, _ = self.step("Create Project", ["Return"], [r"Choose Source 1"], settle=0.5)

        # A display for Source 1, from its picker: the options are radio buttons.
        # The picker opens on its first option.
        self.step("open the Source 1 picker", ["space"], [r"Choose Source 1 dialog", r"Display 1.*radio button"],
                  settle=0.5)
        self.step("choose the display", ["space"], [r"Choose Source 1 push button"], settle=1.0)

        # The microphone, from its picker.
        self.tab_to("to the audio picker", r"Choose audio input")
        self.step("open the audio picker", ["Return"], [r"Choose audio input dialog.*Sine.*radio button"], settle=0.5)
        self.step("choose the microphone", ["Return"], [r"Choose audio input push button.*Sine"], settle=1.0)

        # A take with its countdown; the focus moves on to Pause once it records.
        self.tab_to("to Record", r"^Record push button|Record push button")
        start, _ = self.step("record", ["space"], [message("3"), message("2"), message("1"), message("Recording")], bound=30)
        self.once("record", start, message("Recording"))
        # Steady recording: the program's events a second.
        self.speech.wait_quiet(time.time(), 1.0)
        steady = time.time()
        time.sleep(4)
        recording_rate = self.event_rate(steady, time.time())
        recording_types = self.event_types(steady, time.time())
        print("AT-SPI events a second from Vorna while recording: %.1f %r" % (recording_rate, recording_types[:6]),
              flush=True)
        self.step("the clock (Ctrl+T)", ["ctrl+t"], [message(r"Recording \d\d:\d\d")])
        start, _ = self.step("pause", ["space"], [message("Paused")], settle=1.0)
        self.once("pause", start, message("Paused"))

        # Playback and the playhead, from the timeline.
        # The timeline is the last stop of the screen's Tab order: back from Record.
        self.tab_to("to the timeline", r"Timeline|Chunk 1", key="shift+Tab")
        self.step("to the start (S)", ["s"], [message(r"00:00 / 00:\d\d")], settle=0.5)
        self.step("play", ["space"], [message("Playing")])
        self.speech.wait_quiet(time.time(), 1.5)
        self.step("stop", ["space"], [message(r"Stopped, 00:\d\d / 00:\d\d")], settle=0.5)
        self.step("the playhead (Right)", ["Right"], [message(r"00:\d\d / 00:\d\d")], settle=0.5)

        # Select, split, select the second part, delete, undo.
        # The chunk takes the focus: Orca says it with its range.
        self.step("select (A)", ["a"], [r"Chunk 1 From 0 seconds to \d+ seconds?"], settle=0.5)
        start, _ = self.step("split (X)", ["x"], [r"2 chunks"], settle=0.5)
        self.once("split", start, r"2 chunks")
        self.step("to the next chunk (Up)", ["Up"], [message(r"00:\d\d / 00:\d\d")], settle=0.5)
        self.key("Right")
        self.step("select the second part (A)", ["a"], [r"Chunk 2 From \d+ seconds? to \d+ seconds?"], settle=0.5)
        start, _ = self.step("delete", ["Delete"], [message(r"1 chunk, 00:\d\d")], settle=0.5)
        self.once("delete", start, r"1 chunk")
        start, _ = self.step("undo (Ctrl+Z)", ["ctrl+z"], [message(r"2 chunks, 00:\d\d")], settle=0.5)
        self.once("undo", start, r"2 chunks")

        # The export at 1080x1920: the form, its preset and folder, the run and its result.
        self.step("the export form (Ctrl+E)", ["ctrl+e"], [r"Export"], settle=1.0)
        self.tab_to("to the folder", r"Choose Export Folder.*Videos")
        self.tab_to("to the preset", r"radio button.*1080x1920|1080x1920.*radio button")
        self.tab_to("to Export", r"(^| )Export push button")
        # The card takes the focus: "Exporting dialog", then its Cancel.
        start, _ = self.step("export", ["space"], [r"\bExporting\b"])
        found = self.speech.wait_for(message(r"Export Complete\. Exported .*"), start, bound=120)
        # The run as the program told it: from a moment after the card took the focus (its
        # Cancel) until the focus moved on to the result's Done.
        focused = self.event_times("object:state-changed:focused", start)
        steady = focused[0] + 1.0 if focused else start
        ended = next((when for when in focused if when > steady), time.time())
        export_rate = self.event_rate(steady, ended)
        export_types = self.event_types(steady, ended)
        print("The export ran %.1f s" % (ended - steady + 1.0), flush=True)
        print("AT-SPI events a second from Vorna while exporting: %.1f %r" % (export_rate, export_types[:6]),
              flush=True)
        check(found is not None, "export: heard 'Export Complete. Exported ...' (heard %r)"
              % self.speech.words_since(start))
        self.speech.wait_quiet(start, 1.0)
        words = self.speech.words_since(start)
        self.log.append(("the export's run and end", words))
        print("%-34s %s" % ("the export's run and end:", " | ".join(words)), flush=True)
        if found:
            check(found[0] - ended <= STEP_BOUND, "the export's end was heard when it happened (%.1f s after)"
                  % (found[0] - ended))
        self.once("export", start, r"Export Complete")
        self.once("export", start, r"\bExporting\b")
        check(any(re.search(r"Done push button", w) for w in words), "the result card's Done has the focus")

        # Open Folder with nothing to open folders, then Done.
        self.tab_to("to Open Folder", r"Open Folder push button")
        self.step("Open Folder", ["space"], [r"No file manager could open the folder .*Videos"])
        self.tab_to("to Done", r"Done push button")
        # The card goes; the focus is on the way home, the header's logo.
        self.step("Done", ["space"], [r"Vorna push button"], settle=1.0)

        # Home, and the project opened again from its card.
        self.step("Home", ["space"], [r"Create Project"], settle=1.0)
        self.tab_to("to the project's card", r"Untitled|Project|\d{4}", key="Tab")
        self.step("open the project", ["Return"], [r"Choose Source 1"], settle=1.0)

        print("AT-SPI events a second from Vorna: %.1f while recording, %.1f while exporting"
              % (recording_rate, export_rate), flush=True)
        print("  while recording: %r" % recording_types[:6])
        print("  while exporting: %r" % export_types[:6])
        check(recording_rate <= EVENT_RATE_BOUND, "at most %.0f events a second while recording (%.1f)"
              % (EVENT_RATE_BOUND, recording_rate))
        check(export_rate <= EVENT_RATE_BOUND, "at most %.0f events a second while exporting (%.1f)"
              % (EVENT_RATE_BOUND, export_rate))


def main():
    walk = Walk(sys.argv[1])
    try:
        walk.run()
    except WalkStopped:
        pass
    finally:
        walk.stop()
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""ombrel for Windows under Wine, against the simulated unit.

Runs the shipped files (the zip as users unpack it) in a Wine prefix made for the run, on a
virtual X server, with COM1 of the prefix leading to ombrel-unit (the Linux one) on a
pseudo-terminal:
  - ombrel-cli.exe: read (by name and as JSON), a verified write that the unit then holds,
    an upload the unit hangs up on (the port lost, what was sent what reached the unit),
    reset --yes and its bytes, refused input (exit 2, nothing sent), the give-up after 50 polls
    (exit 1), the pacing of polls, acknowledgements and upload bytes, and doctor on COM1 and on
    a port that is not there;
  - ombrel.exe: the splash, the main window, Set Up Remote and Get Parameters clicked, checked
    from the unit's byte log, then Help > Contents on the guide (pictures of both); the help
    window opening maximized in a Wine desktop, where Wine places windows as Windows does; and
    what an idle window costs (CPU time, context switches) with its port open against no port;
  - the installer: a silent per-user install, the installed program starts, the uninstaller
    removes what was installed; installer and uninstaller refuse while ombrel.exe or
    ombrel-cli.exe runs from the folder; another program's files in the folder stay; an install
    for all users; SHA256SUMS and the winget manifest.

  tests/windows/wine_test.py --stage DIR --setup SETUP.exe --unit build/ombrel-unit --out DIR

Prints a line per check and a summary; exits 1 when a check failed.
"""

import argparse
import glob
import json
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# The bytes on the line (as the unit logs them) and the pacing the unit expects.
POLL, READ, WRITE, RESET, RELEASE, CONNECTED = 0x31, 0x52, 0x57, 0x54, 0x39, 0x43
POLL_SPACING_MS, DOWNLOAD_TICK_MS, UPLOAD_TICK_MS = 400, 200, 125
# The end-to-end tolerances: no byte earlier than its schedule (estimated from the bytes
# themselves, as nothing times the start of a command-line exchange) less 15 ms, none later
# than 250 ms, and the median gap within 10 ms of the period.
EARLY_MS, LATE_MS, MEDIAN_MS, MEDIAN_GAPS = 15, 250, 10, 5

# An idle window is measured this long, after settling this long, this many times in each state;
# with its port open it may cost this much more than with no port: the ratio, or the slack where
# both are small (CPU time comes in 10 ms ticks). On a quiet machine the two differ by less than
# the ratio; with every core busy Wine's own wake-ups vary by some 20 a second between runs,
# while a timer looking at the port costs a hundred and more.
IDLE_SECONDS, IDLE_SETTLE_SECONDS, IDLE_ROUNDS = 10, 2, 3
IDLE_RATIO, IDLE_CPU_SLACK, IDLE_WAKEUP_SLACK = 1.10, 0.05, 25

MAIN_TITLE = "Kovanstrel 95+ Tarrowin Config"
PRODUCT = "Tarrowin Config"


def say(text):
    print(f"wine-test: {text}", flush=True)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def gaps_of(times):
    return [b - a for a, b in zip(times, times[1:])]


def describe(values):
    return " ".join(f"{v:.1f}" for v in values)


def schedule_miss(times, period):
    """The first byte off its schedule, or None (as the Linux end-to-end tests judge it)."""
    if not times:
        return "no bytes"
    start = statistics.median(t - k * period for k, t in enumerate(times))
    for k, t in enumerate(times):
        due = start + k * period
        if t < due - EARLY_MS:
            return f"byte {k} came {due - t:.1f} ms before its schedule ({period} ms period)"
        if t > due + LATE_MS:
            return f"byte {k} came {t - due:.1f} ms after its schedule ({period} ms period)"
    gaps = gaps_of(times)
    if len(gaps) >= MEDIAN_GAPS and abs(statistics.median(gaps) - period) > MEDIAN_MS:
        return f"median gap {statistics.median(gaps):.1f} ms, {period} ± {MEDIAN_MS} expected"
    return None


class Run:
    def __init__(self, args):
        self.args = args
        self.work = os.path.realpath(tempfile.mkdtemp(prefix="ombrel-wine-"))
        self.prefix = os.path.join(self.work, "prefix")
        self.com1 = os.path.join(self.work, "com1")
        self.unit_log = os.path.join(self.work, "unit.log")
        self.unit = None
        self.unit_out = None
        self.xvfb = None
        self.passed, self.failed, self.notes = [], [], []
        self.program, self.main = None, None
        self.env = dict(os.environ)
        self.env.update(
            WINEPREFIX=self.prefix,
            WINEDEBUG="-all",
            # No Mono or Gecko: nothing here needs them, and their installers would ask.
            WINEDLLOVERRIDES="mscoree,mshtml=",
            WINEARCH="win64",
            LANG="C.UTF-8",
        )
        self.env.pop("QT_QPA_PLATFORM", None)

    # --- Set-up ---------------------------------------------------------------------------
    def wine(self, *arguments, timeout=120, check_status=True):
        # Output goes through files, not pipes: the processes Wine starts beside the program
        # (services, the desktop) inherit its handles and would hold a pipe open long after the
        # program has ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            status = subprocess.run(["wine", *arguments], env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=err, timeout=timeout).returncode
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(arguments, status, out.read(), err.read())
        if check_status and result.returncode != 0:
            raise Failure(f"wine {' '.join(arguments)} exited {result.returncode}: "
                          f"{result.stderr.decode(errors='replace')[-500:]}")
        return result

    def wineserver(self, option, timeout=60):
        # The server outlives this call: it must not hold this script's output open.
        subprocess.run(["wineserver", option], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)

    def start_display(self):
        for _ in range(20):
            display = f":{random.randint(200, 399)}"
            if os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
                continue
            self.xvfb = subprocess.Popen(
                ["Xvfb", display, "-screen", "0", "1280x1024x24", "-dpi", "96", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.env["DISPLAY"] = display
            for _ in range(100):
                if subprocess.run(["xdpyinfo"], env=self.env, capture_output=True).returncode == 0:
                    return
                if self.xvfb.poll() is not None:
                    break
                time.sleep(0.1)
        raise Failure("no virtual X server would start")

    def make_prefix(self):
        started = time.monotonic()
        self.wine("wineboot", "-i", timeout=600)
        self.wineserver("-w", timeout=300)
        # Windows' Arial is not here: Liberation Sans has its metrics, so the windows are laid
        # out as they will be on Windows. The prefix gets the faces and Wine takes them for Arial.
        fonts = os.path.join(self.prefix, "drive_c", "windows", "Fonts")
        faces = sorted(glob.glob("/usr/share/fonts/truetype/liberation*/LiberationSans-*.ttf"))
        check(faces, "no Liberation Sans fonts (Debian: fonts-liberation2)")
        for face in faces:
            shutil.copy(face, fonts)
        self.wine("reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", "Arial", "/d",
                  "Liberation Sans", "/f")
        # COM1 leads to the unit's link, which each unit started below makes anew.
        self.wine("reg", "add", r"HKLM\Software\Wine\Ports", "/v", "COM1", "/d", self.com1, "/f")
        self.wineserver("-k")
        self.wineserver("-w", timeout=60)
        # The programs as the zip has them, on drive C:.
        self.program_dir = os.path.join(self.prefix, "drive_c", "ombrel")
        shutil.copytree(self.args.stage, self.program_dir)
        # A server kept up for the whole run, so that each program starts without waiting for it.
        self.wineserver("-p")
        self.wine("cmd", "/c", "ver", timeout=120)
        self.notes.append(f"Wine prefix made in {time.monotonic() - started:.0f} s")

    def start_unit(self, *options):
        self.stop_unit()
        if os.path.exists(self.unit_log):
            os.remove(self.unit_log)
        self.unit_out = open(os.path.join(self.work, "unit.out"), "w+")
        self.unit = subprocess.Popen([self.args.unit, "--link", self.com1, "--log", self.unit_log,
                                      *options], stdout=self.unit_out, stderr=subprocess.STDOUT)
        for _ in range(100):
            if os.path.islink(self.com1):
                return
            time.sleep(0.05)
        raise Failure(f"ombrel-unit did not start: {self.unit_output()}")

    def stop_unit(self):
        if self.unit and self.unit.poll() is None:
            self.unit.send_signal(signal.SIGTERM)
            try:
                self.unit.wait(5)
            except subprocess.TimeoutExpired:
                self.unit.kill()
        self.unit = None

    def unit_output(self):
        if not self.unit_out:
            return ""
        self.unit_out.flush()
        self.unit_out.seek(0)
        return self.unit_out.read()

    def logged(self, direction=None):
        """The bytes the unit logged: (from_pc, value, ms), oldest first."""
        entries = []
        if os.path.exists(self.unit_log):
            with open(self.unit_log) as log:
                for line in log:
                    entry = json.loads(line)
                    if "dir" in entry:
                        entries.append((entry["dir"] == "in", entry["value"], entry["ms"]))
        if direction is None:
            return entries
        return [e for e in entries if e[0] == (direction == "in")]

    def values(self, direction):
        return [value for _, value, _ in self.logged(direction)]

    def wait_logged(self, direction, ending, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.values(direction)[-len(ending):] == ending:
                return True
            time.sleep(0.1)
        return False

    # --- ombrel-cli.exe -------------------------------------------------------------------
    def cli(self, *arguments, timeout=60):
        started = time.monotonic()
        result = self.wine(os.path.join(self.program_dir, "ombrel-cli.exe"), *arguments,
                           timeout=timeout, check_status=False)
        out = result.stdout.decode(errors="replace").replace("\r\n", "\n")
        err = result.stderr.decode(errors="replace").replace("\r\n", "\n")
        # Only the program's own lines: Wine may add its own notes on standard error.
        err = "".join(line for line in err.splitlines(True) if line.startswith("ombrel-cli"))
        return result.returncode, out, err, time.monotonic() - started

    def test_read(self):
        self.start_unit("--settings", "12,34,1,70,80,25", "--speed", "off")
        status, out, err, _ = self.cli("read")
        check(status == 0, f"read exited {status}: {err}")
        check(out == "calibration 12\nlock-delay 34\nrelock-after-stop yes\nalarm-1 70\n"
                     "alarm-2 80\nlock-speed 25\n", f"read printed {out!r}")
        check(self.values("in") == [POLL, READ, POLL, POLL, POLL, POLL, POLL],
              f"the unit got {self.values('in')}")
        check(self.values("out") == [CONNECTED, 12, 34, 1, 70, 80, 25],
              f"the unit sent {self.values('out')}")
        acks = [ms for pc, v, ms in self.logged("in")][1:]
        miss = schedule_miss(acks, DOWNLOAD_TICK_MS)
        check(miss is None, f"download pacing: {miss} (gaps {describe(gaps_of(acks))})")
        return f"download: 'R' and acknowledgements every {describe(gaps_of(acks))} ms"

    def test_read_json(self):
        self.start_unit("--settings", "0,255,0,1,2,3", "--speed", "off")
        status, out, err, _ = self.cli("read", "--json")
        check(status == 0, f"read --json exited {status}: {err}")
        values = json.loads(out)
        expected = {"calibration": 0, "lock-delay": 255, "relock-after-stop": False,
                    "alarm-1": 1, "alarm-2": 2, "lock-speed": 3}
        check(values == expected, f"read --json gave {values}")
        return out.replace("\n", " ").replace("  ", " ")

    def test_polls(self):
        self.start_unit("--answer-poll", "6", "--speed", "off")
        status, _, err, _ = self.cli("read")
        check(status == 0, f"read exited {status}: {err}")
        entries = self.logged("in")
        polls = [ms for _, v, ms in entries[:entries.index(next(e for e in entries if e[1] == READ))]]
        check(len(polls) == 6, f"{len(polls)} polls before 'R', 6 expected")
        miss = schedule_miss(polls, POLL_SPACING_MS)
        check(miss is None, f"poll pacing: {miss} (gaps {describe(gaps_of(polls))})")
        return f"set-up: polls every {describe(gaps_of(polls))} ms"

    def test_write(self):
        self.start_unit("--settings", "120,5,1,70,85,15", "--speed", "off")
        status, out, err, _ = self.cli("write", "99,7,no,65,75,20")
        check(status == 0, f"write exited {status}: {err}")
        check(out.startswith("verified:") and "99,7,no,65,75,20" in out, f"write printed {out!r}")
        unit_says = self.unit_output()
        check("settings 99,7,0,65,75,20" in unit_says.splitlines(),
              f"the unit does not hold the settings: {unit_says!r}")
        entries = self.logged("in")
        first_write = next(i for i, e in enumerate(entries) if e[1] == WRITE)
        upload = entries[first_write:first_write + 7]
        check([v for _, v, _ in upload] == [WRITE, 99, 7, 0, 65, 75, 20],
              f"upload bytes {[v for _, v, _ in upload]}")
        settings = [ms for _, _, ms in upload[1:]]
        miss = schedule_miss(settings, UPLOAD_TICK_MS)
        check(miss is None, f"upload pacing: {miss} (gaps {describe(gaps_of(settings))})")
        # The history goes to the user's local application data folder.
        history = glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Local",
                                         "**", "history.jsonl"), recursive=True)
        check(history, "no history.jsonl in the local application data folder")
        with open(history[0]) as file:
            last = json.loads(file.read().splitlines()[-1])
        check(last.get("outcome") == "verified" and last.get("command") == "write",
              f"history says {last}")
        where = os.path.relpath(history[0], os.path.join(self.prefix, "drive_c"))
        return f"upload: settings every {describe(gaps_of(settings))} ms; history in C:\\{where}"

    def test_upload_cut_short(self):
        """The unit hangs up on an upload's k-th setting: the program says the port is lost,
        and what it says was sent is what reached the unit."""
        settings = [99, 7, 0, 65, 75, 20]
        # The bytes before the upload: a poll, 'R' and five acknowledgements, then 'W'.
        before_upload = 8
        rows = []
        for reached in (1, 3, 6):
            self.start_unit("--settings", "120,5,1,70,85,15", "--speed", "off",
                            "--hang-up-after", str(before_upload + reached))
            status, out, err, _ = self.cli("write", ",".join(map(str, settings)))
            said = (out + err).replace("\n", " ")
            check(status != 0, f"{reached}: write exited 0: {said!r}")
            check("Port 1 lost, check the cable" in said, f"{reached}: said {said!r}")
            got = self.values("in")
            check(got[before_upload - 1:] == [WRITE, *settings[:reached]],
                  f"{reached}: the unit got {got}")
            counted = re.findall(r"(\d) of 6 sent", said)
            check(all(int(k) == reached for k in counted),
                  f"{reached}: {reached} reached the unit, the program said {said!r}")
            rows.append(f"{reached}: {said.strip()!r}")
        return "; ".join(rows)

    def test_reset(self):
        self.start_unit("--speed", "off")
        status, _, err, _ = self.cli("reset", "--yes")
        check(status == 0, f"reset --yes exited {status}: {err}")
        check(self.values("in") == [POLL, RESET, RELEASE], f"the unit got {self.values('in')}")
        return "the unit got '1', 'T', '9'"

    def test_refused(self):
        self.start_unit("--speed", "off")
        rows = [
            (["write", "120,5,yes,70,85,256"],
             'lock-speed "256": must be a whole number from 0 to 255; nothing was sent'),
            (["write", "120,5,maybe,70,85,15"],
             'relock-after-stop "maybe": must be yes, no, 1 or 0; nothing was sent'),
        ]
        for arguments, message in rows:
            status, out, err, _ = self.cli(*arguments)
            check(status == 2, f"{' '.join(arguments)} exited {status}, 2 expected")
            check(out == "" and err == f"ombrel-cli: {message}\n", f"{arguments}: {err!r}")
        check(self.logged() == [], f"the unit got bytes: {self.values('in')}")
        return f"{len(rows)} refused, exit 2, nothing sent"

    def test_doctor(self):
        self.start_unit("--speed", "off")
        status, out, err, _ = self.cli("doctor", "--probe")
        check(status == 0, f"doctor --probe exited {status}: {out}{err}")
        check("ok:      The unit answered 'C' to poll 1." in out.splitlines(),
              f"doctor --probe printed {out!r}")
        check(self.values("in") == [POLL], f"the unit got {self.values('in')}")
        status, out, err, _ = self.cli("--port", "7", "doctor")
        check(status == 3, f"doctor on COM7 exited {status}, 3 expected: {out}{err}")
        check(out.startswith("problem: Windows has no COM7."), f"doctor on COM7 printed {out!r}")
        return "COM1: 'C' to the first poll; COM7: not there, exit 3"

    def test_give_up(self):
        self.start_unit("--answer-poll", "never", "--speed", "off")
        status, out, err, took = self.cli("read", timeout=60)
        check(status == 1, f"read exited {status}, 1 expected: {err}")
        check(err.startswith("ombrel-cli: Error connecting did you cycle power?"), f"said {err!r}")
        time.sleep(0.5)
        polls = [ms for _, v, ms in self.logged("in")]
        check(self.values("in") == [POLL] * 50, f"the unit got {len(polls)} bytes, 50 polls expected")
        miss = schedule_miss(polls, POLL_SPACING_MS)
        gaps = sorted(gaps_of(polls))
        check(miss is None, f"give-up pacing: {miss}")
        return (f"50 polls over {polls[-1] - polls[0]:.0f} ms, gaps {gaps[0]:.1f} to "
                f"{gaps[-1]:.1f} ms, median {statistics.median(gaps):.1f} ms; {took:.1f} s")

    # --- ombrel.exe -----------------------------------------------------------------------
    def window(self, title, seconds, process=None):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if process is not None and process.poll() is not None:
                raise Failure(f"the program ended ({process.returncode}) before \"{title}\" showed")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                                   env=self.env, capture_output=True, text=True).stdout.split()
            if found:
                return found[0]
            time.sleep(0.2)
        raise Failure(f"no window \"{title}\" within {seconds} s")

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, check=True, capture_output=True)

    def geometry(self, window):
        """The window's place and size on the X server: x, y, width, height."""
        values = dict(line.split("=") for line in subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
            capture_output=True, text=True).stdout.split())
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def picture(self, window, name):
        path = os.path.join(self.args.out, name)
        subprocess.run(["import", "-window", window, path], env=self.env, check=True,
                       capture_output=True)
        return path

    def start_program(self, exe):
        log = open(os.path.join(self.work, "ombrel.log"), "w")
        return subprocess.Popen(["wine", exe], env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT)

    def end_program(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        self.wine("taskkill", "/f", "/im", "ombrel.exe", check_status=False)

    def test_program(self):
        settings = [12, 34, 1, 70, 80, 25]
        self.start_unit("--settings", ",".join(map(str, settings)), "--speed", "off")
        started = time.monotonic()
        self.program = self.start_program(os.path.join(self.program_dir, "ombrel.exe"))
        splash = self.window("^ombrel$", 60, self.program)
        splash_took = time.monotonic() - started
        self.picture(splash, "wine-splash.png")
        self.main = self.past_splash(splash, self.program)
        time.sleep(1)
        _, _, width, height = self.geometry(self.main)
        # The buttons by their place in twips in the Control frame at 6240, 120 of the client
        # area under the menu bar (15 twips a pixel at 96 dpi).
        menu = height - 3330 // 15

        def click(left, top, w, h):
            self.xdotool("mousemove", "--window", self.main, str((6240 + left + w // 2) // 15),
                         str(menu + (120 + top + h // 2) // 15), "click", "1")

        click(120, 240, 1095, 495)  # Set Up Remote
        check(self.wait_logged("out", [CONNECTED], 15),
              f"the unit never answered a poll (it got {self.values('in')})")
        time.sleep(1)  # the reply is read on the next tick, the connection made on the one after
        click(120, 840, 1095, 495)  # Get Parameters
        check(self.wait_logged("in", [READ, POLL, POLL, POLL, POLL, POLL], 15),
              f"no download: the unit got {self.values('in')} and sent {self.values('out')}")
        check(self.values("out")[-7:] == [CONNECTED, *settings],
              f"the unit sent {self.values('out')}")
        time.sleep(1)
        self.picture(self.main, "wine-main.png")
        return (f"splash after {splash_took:.1f} s, {width}x{height} main window, connected and "
                f"downloaded {settings} (wine-splash.png, wine-main.png)")

    def past_splash(self, splash, process):
        """Any key dismisses the splash: the main window, once it shows."""
        self.xdotool("windowfocus", "--sync", splash, "key", "space")
        return self.window(f"^{MAIN_TITLE.replace('+', '[+]')}$", 20, process)

    def press_help_contents(self, main):
        self.xdotool("windowfocus", "--sync", main, "key", "alt+h")
        time.sleep(0.5)
        self.xdotool("key", "c")

    def guide_title(self):
        with open(os.path.join(self.program_dir, "help", "index.html"), encoding="utf-8") as page:
            text = page.read()
        return text[text.index("<title>") + 7:text.index("</title>")]

    def test_help(self):
        """Help > Contents in the program test_program left open: the guide, by its title."""
        check(self.program is not None and self.program.poll() is None and self.main,
              "the program is not running")
        guide = self.guide_title()
        self.press_help_contents(self.main)
        started = time.monotonic()
        help_window = self.window(f"^{guide}$", 30, self.program)
        took = time.monotonic() - started
        time.sleep(1.5)
        self.picture(help_window, "wine-help.png")
        return f"\"{guide}\" shown {took:.1f} s after the click (wine-help.png)"

    def test_help_maximized(self):
        """The help window opens maximized. On a bare X server Wine leaves maximizing to a window
        manager; in a Wine desktop it places windows itself, as Windows does."""
        self.end_programs()
        width, height = 1024, 768
        with open(os.path.join(self.work, "ombrel-desktop.log"), "w") as log:
            program = subprocess.Popen(
                ["wine", "explorer", f"/desktop=ombrel-test,{width}x{height}",
                 os.path.join(self.program_dir, "ombrel.exe")],
                env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        try:
            splash = self.window("^ombrel$", 60, program)
            main = self.past_splash(splash, program)
            time.sleep(0.5)
            self.press_help_contents(main)
            help_window = self.window(f"^{self.guide_title()}$", 30, program)

            # Windows maximizes a window with its borders just outside the desktop's work area.
            def covers_desktop(x, y, w, h):
                return x <= 0 and y <= 0 and x + w >= width and y + h >= height - 50

            for _ in range(20):
                time.sleep(0.25)
                x, y, w, h = self.geometry(help_window)
                if covers_desktop(x, y, w, h):
                    break
            check(covers_desktop(x, y, w, h),
                  f"the help window is {w}x{h} at {x},{y} on a {width}x{height} desktop")
            return f"{w}x{h} at {x},{y} on a {width}x{height} desktop"
        finally:
            self.end_program(program)
            # The desktop's own explorer ends with the server; the next test gets a fresh one.
            self.wineserver("-k")
            self.wineserver("-w", timeout=60)
            self.wineserver("-p")

    def process_of(self, name):
        """The Linux process that runs a Windows program of this prefix, or None."""
        wanted = f"WINEPREFIX={self.prefix}".encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/comm") as comm:
                    if comm.read().strip() != name:
                        continue
                with open(f"/proc/{entry}/environ", "rb") as environ:
                    if wanted in environ.read().split(b"\0"):
                        return int(entry)
            except OSError:
                continue
        return None

    @staticmethod
    def process_cost(pid):
        """CPU seconds and wake-ups (voluntary context switches) of all a process's threads so
        far."""
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        switches = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/status") as status:
                    for line in status:
                        if line.startswith("voluntary_ctxt_switches"):
                            switches += int(line.split()[1])
            except OSError:
                continue
        return cpu, switches

    def idle_cost(self, with_port):
        """ombrel.exe's CPU time and wake-ups a second over IDLE_SECONDS with nothing happening,
        with COM1 open on a unit that sends nothing, or with no COM1 at all."""
        if with_port:
            self.start_unit("--speed", "off")
        else:
            self.stop_unit()
            check(not os.path.exists(self.com1), "COM1's link is still there")
        program = self.start_program(os.path.join(self.program_dir, "ombrel.exe"))
        try:
            splash = self.window("^ombrel$", 60, program)
            self.past_splash(splash, program)
            pid = self.process_of("ombrel.exe")
            check(pid is not None, "no ombrel.exe process")
            time.sleep(IDLE_SETTLE_SECONDS)
            cpu, switches = self.process_cost(pid)
            started = time.monotonic()
            time.sleep(IDLE_SECONDS)
            cpu_after, switches_after = self.process_cost(pid)
            took = time.monotonic() - started
            if with_port:
                check(self.logged() == [], f"the unit got bytes: {self.values('in')}")
            return (cpu_after - cpu) * IDLE_SECONDS / took, (switches_after - switches) / took
        finally:
            self.end_program(program)

    def test_idle_cost(self):
        """An idle window with its port open costs what it costs with no port. The machine's
        other work wakes both now and then: each state is measured in turns, and its lowest
        figures count."""
        self.end_programs()
        rounds = {False: [], True: []}
        for _ in range(IDLE_ROUNDS):
            for with_port in (False, True):
                rounds[with_port].append(self.idle_cost(with_port))
        cpu_none, wakeups_none = (min(figure) for figure in zip(*rounds[False]))
        cpu_open, wakeups_open = (min(figure) for figure in zip(*rounds[True]))

        def shown(state):
            return ", ".join(f"{cpu * 1000:.0f} ms {wakeups:.0f}/s" for cpu, wakeups in rounds[state])

        detail = (f"CPU time and wake-ups over {IDLE_SECONDS} s idle: COM1 open "
                  f"{shown(True)}; no COM1 {shown(False)}")
        check(cpu_open <= max(cpu_none * IDLE_RATIO, cpu_none + IDLE_CPU_SLACK),
              f"the open port costs CPU time: {detail}")
        check(wakeups_open <= max(wakeups_none * IDLE_RATIO, wakeups_none + IDLE_WAKEUP_SLACK),
              f"the open port wakes the program: {detail}")
        return detail

    def end_programs(self):
        if self.program is not None:
            self.end_program(self.program)
            self.program = None
            self.main = None

    # --- The installer --------------------------------------------------------------------
    UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\ombrel"
    # The installer's exit code when the program runs from the install folder.
    EXIT_RUNNING = 3

    @staticmethod
    def sha256_of(path):
        import hashlib
        with open(path, "rb") as file:
            return hashlib.sha256(file.read()).hexdigest()

    def beside_setup(self, name):
        """What the build puts beside the installer: SHA256SUMS, the winget manifest."""
        return os.path.join(os.path.dirname(self.args.setup), name)

    def install_places(self, all_users=False):
        """The install folder, the Start-menu entry and the uninstall key of one scope."""
        drive = os.path.join(self.prefix, "drive_c")
        if all_users:
            return (os.path.join(drive, "Program Files", "ombrel"),
                    os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu",
                                 "Programs", f"{PRODUCT}.lnk"),
                    rf"HKLM\{self.UNINSTALL_KEY}")
        users = os.path.join(drive, "users")
        user = next(u for u in os.listdir(users) if u not in ("Public", "public"))
        return (os.path.join(users, user, "AppData", "Local", "Programs", "ombrel"),
                os.path.join(users, user, "AppData", "Roaming", "Microsoft", "Windows",
                             "Start Menu", "Programs", f"{PRODUCT}.lnk"),
                rf"HKCU\{self.UNINSTALL_KEY}")

    def shipped(self):
        return sorted(os.path.relpath(os.path.join(d, f), self.args.stage)
                      for d, _, files in os.walk(self.args.stage) for f in files)

    def files_in(self, folder):
        return sorted(os.path.relpath(os.path.join(d, f), folder)
                      for d, _, files in os.walk(folder) for f in files)

    # The installer keeps its files' modification times: installed files are dated back to
    # this before a test, so that a file written again shows.
    AGED = 1_000_000_000

    def aged_state(self, folder):
        """Dates the folder's files back to AGED; their names, sizes and times."""
        for name in self.files_in(folder):
            os.utime(os.path.join(folder, name), (self.AGED, self.AGED))
        return self.state_of(folder)

    def state_of(self, folder):
        return {name: (os.stat(os.path.join(folder, name)).st_size,
                       os.stat(os.path.join(folder, name)).st_mtime)
                for name in self.files_in(folder)}

    def install(self, *options):
        """A silent install; its exit code (it returns once it is done)."""
        return self.wine(self.args.setup, "/S", *options, timeout=300,
                         check_status=False).returncode

    def uninstall(self, folder, keeps=()):
        """The silent uninstaller. It runs a copy of itself (Un.exe) and returns at once: waits
        until the copy has ended and only what it keeps is left in the folder."""
        self.wine(os.path.join(folder, "uninstall.exe"), "/S", timeout=120)
        self.wait_ended("Un.exe")
        for _ in range(100):
            if sorted(keeps) == (self.files_in(folder) if os.path.exists(folder) else []):
                break
            time.sleep(0.1)

    def wait_ended(self, name, seconds=30):
        deadline = time.monotonic() + seconds
        while self.process_of(name) is not None:
            check(time.monotonic() < deadline, f"{name} still runs after {seconds} s")
            time.sleep(0.1)

    def key_values(self, key):
        listed = self.wine("reg", "query", key, check_status=False)
        if listed.returncode != 0:
            return None
        values = {}
        for line in listed.stdout.decode(errors="replace").splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2].strip()
        return values

    def test_installer(self):
        installed, shortcut, key = self.install_places()
        started = time.monotonic()
        status = self.install()
        check(status == 0, f"the installer exited {status}")
        install_took = time.monotonic() - started
        shipped = self.shipped()
        missing = [f for f in shipped if not os.path.exists(os.path.join(installed, f))]
        check(not missing, f"not installed into {installed}: {missing[:5]}")
        check(os.path.exists(shortcut), f"no Start-menu entry at {shortcut}")
        values = self.key_values(key)
        check(values and "DisplayName" in values, "the uninstaller is not listed under HKCU")

        # The installed program starts and shows its splash, then its main window.
        self.start_unit("--speed", "off")
        program = self.start_program(os.path.join(installed, "ombrel.exe"))
        try:
            splash = self.window("^ombrel$", 60, program)
            self.past_splash(splash, program)
        finally:
            self.end_program(program)

        started = time.monotonic()
        self.uninstall(installed)
        left = self.files_in(installed) if os.path.exists(installed) else []
        check(not os.path.exists(installed), f"the uninstaller left {left[:5] or installed}")
        check(not os.path.exists(shortcut), "the Start-menu entry is still there")
        check(self.key_values(key) is None, "the uninstaller is still listed")
        return (f"{len(shipped)} files installed in {install_took:.1f} s, started, "
                f"removed in {time.monotonic() - started:.1f} s")

    def test_installer_while_running(self):
        """Neither the installer nor the uninstaller changes a file while ombrel.exe or
        ombrel-cli.exe runs from the install folder: silently, they exit EXIT_RUNNING."""
        installed, _, _ = self.install_places()
        check(self.install() == 0, "the first install failed")

        rows = []
        try:
            for program_name in ("ombrel.exe", "ombrel-cli.exe"):
                exe = os.path.join(installed, program_name)
                if program_name == "ombrel.exe":
                    self.stop_unit()
                    program = self.start_program(exe)
                    self.window("^ombrel$", 60, program)
                else:
                    # A read that polls a silent unit 50 times: 20 s of a running program.
                    self.start_unit("--answer-poll", "never", "--speed", "off")
                    program = subprocess.Popen(["wine", exe, "read"], env=self.env,
                                               stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
                    check(self.wait_logged("in", [POLL], 20), "ombrel-cli.exe sent no poll")
                try:
                    before = self.aged_state(installed)
                    status = self.install()
                    check(status == self.EXIT_RUNNING,
                          f"{program_name}: the installer exited {status}, "
                          f"{self.EXIT_RUNNING} expected")
                    check(self.state_of(installed) == before, f"{program_name}: the installer changed files")
                    # Run in place (_?=), the uninstaller waits and tells its exit code.
                    windows_folder = self.wine("winepath", "-w", installed).stdout.decode().strip()
                    status = self.wine(os.path.join(installed, "uninstall.exe"), "/S",
                                       f"_?={windows_folder}", check_status=False).returncode
                    check(status == self.EXIT_RUNNING,
                          f"{program_name}: the uninstaller exited {status}, "
                          f"{self.EXIT_RUNNING} expected")
                    check(self.state_of(installed) == before, f"{program_name}: the uninstaller removed files")
                    check(program.poll() is None, f"{program_name} ended during the test")
                finally:
                    self.end_program(program)
                    self.wine("taskkill", "/f", "/im", program_name, check_status=False)
                    self.wait_ended(program_name)
                rows.append(f"{program_name}: installer and uninstaller exit {self.EXIT_RUNNING}")
            # Once the program has ended, the installer runs.
            status = self.install()
            check(status == 0, f"the installer exited {status} after the program ended")
        finally:
            self.uninstall(installed)
        check(not os.path.exists(installed), f"the uninstaller left {installed}")
        return "; ".join(rows) + ", nothing changed; installed once they ended"

    def test_installer_asks_to_close(self):
        """Run by hand while ombrel.exe runs from the install folder, the installer asks to close
        it: Cancel leaves every file as it was (exit EXIT_RUNNING); Retry once the program has
        ended installs. The first question's No installs for the current user."""
        installed, _, key = self.install_places()
        check(self.install() == 0, "the first install failed")
        before = self.aged_state(installed)
        box = f"^{PRODUCT} Setup$"

        def answer(title, key_name, process):
            window = self.window(title, 30, process)
            self.xdotool("windowfocus", "--sync", window, "key", key_name)
            return window

        def ended(process):
            try:
                return process.wait(60)
            except subprocess.TimeoutExpired:
                process.kill()
                raise Failure("the installer did not end")

        program = self.start_program(os.path.join(installed, "ombrel.exe"))
        try:
            self.window("^ombrel$", 60, program)
            setup = subprocess.Popen(["wine", self.args.setup, "/CURRENTUSER"], env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            answer("Installation Folder$", "Return", setup)
            asked = self.window(box, 30, setup)
            time.sleep(0.5)
            self.picture(asked, "wine-installer-running.png")
            self.xdotool("windowfocus", "--sync", asked, "key", "Escape")
            status = ended(setup)
            check(status == self.EXIT_RUNNING, f"Cancel: the installer exited {status}")
            check(self.state_of(installed) == before, "Cancel: files changed")

            setup = subprocess.Popen(["wine", self.args.setup], env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            answer(box, "n", setup)  # not for all users
            answer("Installation Folder$", "Return", setup)
            asked = self.window(box, 30, setup)
        finally:
            self.end_program(program)
            self.wait_ended("ombrel.exe")
        self.xdotool("windowfocus", "--sync", asked, "key", "Return")  # Retry
        answer("Completed$", "Return", setup)
        status = ended(setup)
        try:
            check(status == 0, f"Retry: the installer exited {status}")
            again = [f for f, (_, t) in self.state_of(installed).items() if t != self.AGED]
            check(sorted(again) == sorted(before),
                  f"Retry: {sorted(set(before) - set(again))[:5]} not installed again")
            check(self.key_values(key) is not None and
                  self.key_values(self.install_places(all_users=True)[2]) is None,
                  "No to all users: not a per-user install")
        finally:
            self.uninstall(installed)
        return "Cancel: exit 3, nothing changed; Retry after closing: installed " \
               "(wine-installer-running.png)"

    def test_installer_foreign_files(self):
        """An install into a folder that holds another program's files: the uninstaller removes
        what the installer wrote and nothing else. A file the installer overwrote (the same
        name) is the installer's from then on and goes with it."""
        installed, _, _ = self.install_places()
        foreign = {"notes.txt": b"another program's notes\n",
                   os.path.join("help", "theirs.html"): b"<p>another program's page</p>\n",
                   "Qt6Core.dll": b"another program's Qt Core\n"}
        for name, content in foreign.items():
            os.makedirs(os.path.dirname(os.path.join(installed, name)), exist_ok=True)
            with open(os.path.join(installed, name), "wb") as file:
                file.write(content)
        try:
            check(self.install() == 0, "the installer failed")
            with open(os.path.join(installed, "Qt6Core.dll"), "rb") as ours, \
                    open(os.path.join(self.args.stage, "Qt6Core.dll"), "rb") as shipped:
                check(ours.read() == shipped.read(), "Qt6Core.dll was not overwritten")
            with open(os.path.join(installed, "install.list"), "rb") as listing:
                listed = [line.decode() for line in listing.read().split(b"\r\n") if line]
            check([n for n in listed if not n.endswith("\\")] ==
                  sorted(n.replace("/", "\\") for n in self.shipped()),
                  f"install.list lists {listed[:5]}...")
            kept = sorted(n for n in foreign if n != "Qt6Core.dll")
            self.uninstall(installed, keeps=kept)
            check(os.path.isdir(installed), "the uninstaller removed the folder")
            left = self.files_in(installed)
            check(left == kept, f"the uninstaller left {left}, {kept} expected")
            for name in kept:
                with open(os.path.join(installed, name), "rb") as file:
                    check(file.read() == foreign[name], f"{name} was changed")
            check(self.key_values(self.install_places()[2]) is None, "the uninstaller is still listed")
        finally:
            shutil.rmtree(installed, ignore_errors=True)
        return f"kept {', '.join(kept)} and the folder; Qt6Core.dll, overwritten, removed"

    def test_installer_all_users(self):
        """/ALLUSERS installs into Program Files, lists the uninstaller under HKLM and puts the
        entry into the common Start menu; the per-user places stay empty."""
        installed, shortcut, key = self.install_places(all_users=True)
        own_folder, own_shortcut, own_key = self.install_places()
        status = self.install("/ALLUSERS")
        check(status == 0, f"the installer exited {status}")
        try:
            check(self.files_in(installed) == sorted(self.shipped() + ["install.list",
                                                                       "uninstall.exe"]),
                  f"{installed} holds {self.files_in(installed)[:5]}...")
            check(os.path.exists(shortcut), f"no Start-menu entry at {shortcut}")
            values = self.key_values(key)
            check(values and values.get("InstallLocation") == r"C:\Program Files\ombrel",
                  f"{key}: {values}")
            check(not os.path.exists(own_folder) and not os.path.exists(own_shortcut) and
                  self.key_values(own_key) is None, "the all-users install wrote per-user places")
        finally:
            self.uninstall(installed)
        check(not os.path.exists(installed), f"the uninstaller left {installed}")
        check(not os.path.exists(shortcut), "the Start-menu entry is still there")
        check(self.key_values(key) is None, f"{key} is still there")
        return f"{values['InstallLocation']}, {key}, the common Start menu; removed"

    def test_installer_sums(self):
        """SHA256SUMS names the zip and the installer beside it, with their hashes."""
        folder = os.path.dirname(self.beside_setup("SHA256SUMS"))
        with open(self.beside_setup("SHA256SUMS")) as sums:
            lines = [line.split() for line in sums.read().splitlines() if line]
        names = sorted(name.lstrip("*") for _, name in lines)
        setup = os.path.basename(self.args.setup)
        check(setup in names and any(n.endswith("-windows-x64.zip") for n in names) and
              len(names) == 2, f"SHA256SUMS names {names}")
        for digest, name in lines:
            actual = self.sha256_of(os.path.join(folder, name.lstrip("*")))
            check(digest == actual, f"{name}: {digest} listed, {actual} computed")
        return ", ".join(names)

    def test_installer_winget(self):
        """The winget manifest: the version, installer and locale files of one package and
        version, with the installer's SHA-256 for both scopes."""
        version = re.match(r"ombrel-([0-9.]+)-setup\.exe$", os.path.basename(self.args.setup))
        check(version, f"no version in {self.args.setup}")
        version = version.group(1)
        manifests = {}
        for path in glob.glob(os.path.join(self.beside_setup("winget"), "*.yaml")):
            with open(path, encoding="utf-8") as file:
                lines = [line.rstrip() for line in file if not line.lstrip().startswith("#")]
            top = dict(line.split(": ", 1) for line in lines
                       if re.match(r"^[A-Za-z]+: ", line))
            manifests[top.get("ManifestType")] = (top, lines)
        check(sorted(manifests) == ["defaultLocale", "installer", "version"],
              f"manifests of types {sorted(manifests)}")
        for kind, (top, _) in manifests.items():
            check(top.get("PackageIdentifier") == "Quorvale.Ombrel" and
                  top.get("PackageVersion") == version and top.get("ManifestVersion") == "1.6.0",
                  f"{kind}: {top}")
        installer = manifests["installer"][1]
        hashes = [line.split(": ", 1)[1] for line in installer
                  if line.strip().startswith("InstallerSha256: ")]
        scopes = [line.split(": ", 1)[1] for line in installer
                  if line.strip().startswith("Scope: ")]
        expected = self.sha256_of(self.args.setup).upper()
        check(hashes == [expected, expected], f"InstallerSha256 {hashes}, {expected} expected")
        check(scopes == ["user", "machine"], f"scopes {scopes}")
        check(manifests["installer"][0].get("InstallerType") == "nullsoft", "not nullsoft")
        return f"Quorvale.Ombrel {version}, scopes {' and '.join(scopes)}, {expected[:12]}…"

    # --- The run --------------------------------------------------------------------------
    def run_test(self, name, test):
        started = time.monotonic()
        try:
            detail = test()
            self.passed.append(name)
            say(f"PASS {name} ({time.monotonic() - started:.1f} s): {detail}")
        except (Failure, subprocess.SubprocessError, OSError, ValueError, KeyError,
                StopIteration) as error:
            self.failed.append(name)
            say(f"FAIL {name} ({time.monotonic() - started:.1f} s): {error}")
            unit_says = self.unit_output().strip().splitlines()[-5:]
            if unit_says:
                say(f"  ombrel-unit: {' | '.join(unit_says)}")
        finally:
            self.stop_unit()

    def cleanup(self):
        self.end_programs()
        self.stop_unit()
        self.wineserver("-k")
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        if self.args.keep:
            say(f"the prefix stays in {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def run(self):
        started = time.monotonic()
        try:
            self.start_display()
            self.make_prefix()
        except (Failure, subprocess.SubprocessError, OSError) as error:
            say(f"FAIL set-up: {error}")
            return 1
        tests = [
            ("cli read", self.test_read),
            ("cli read --json", self.test_read_json),
            ("cli poll pacing", self.test_polls),
            ("cli write verified", self.test_write),
            ("cli upload cut short", self.test_upload_cut_short),
            ("cli reset --yes", self.test_reset),
            ("cli refused input", self.test_refused),
            ("cli gives up after 50 polls", self.test_give_up),
            ("cli doctor", self.test_doctor),
            ("ombrel.exe", self.test_program),
            ("ombrel.exe help", self.test_help),
            ("ombrel.exe help maximized", self.test_help_maximized),
            ("ombrel.exe idle cost", self.test_idle_cost),
            ("installer", self.test_installer),
            ("installer while the program runs", self.test_installer_while_running),
            ("installer asks to close the program", self.test_installer_asks_to_close),
            ("installer beside foreign files", self.test_installer_foreign_files),
            ("installer for all users", self.test_installer_all_users),
            ("installer SHA256SUMS", self.test_installer_sums),
            ("installer winget manifest", self.test_installer_winget),
        ]
        only = self.args.only
        for name, test in tests:
            if only and not any(o in name for o in only):
                continue
            if name.startswith("installer"):
                self.end_programs()
            self.run_test(name, test)
        self.end_programs()
        for note in self.notes:
            say(note)
        total = time.monotonic() - started
        if self.failed:
            say(f"FAILED {len(self.failed)} of {len(self.failed) + len(self.passed)}: "
                f"{', '.join(self.failed)} ({total:.0f} s)")
            return 1
        say(f"passed all {len(self.passed)} ({total:.0f} s)")
        return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--stage", required=True, help="the shipped files, as the zip has them")
    parser.add_argument("--setup", required=True, help="the installer")
    parser.add_argument("--unit", required=True, help="the Linux ombrel-unit")
    parser.add_argument("--out", required=True, help="where the pictures go")
    parser.add_argument("--keep", action="store_true", help="leave the Wine prefix for a look")
    parser.add_argument("--only", action="append", help="run the tests whose name has this")
    args = parser.parse_args()
    args.stage, args.setup, args.unit = map(os.path.realpath, (args.stage, args.setup, args.unit))
    os.makedirs(args.out, exist_ok=True)
    run = Run(args)
    try:
        return run.run()
    finally:
        run.cleanup()


if __name__ == "__main__":
    sys.exit(main())

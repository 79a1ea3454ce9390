"""The programs the benchmark runs: ombrel, its floor, and the simulated unit."""

from __future__ import annotations

import os
import select
import socket
import subprocess
import time
from pathlib import Path


def monotonic_ms() -> float:
    """CLOCK_MONOTONIC in milliseconds: the clock of ombrel's probes and of the unit's log."""
    return time.monotonic() * 1000.0


def wait_until(condition, timeout_s: float, step_s: float = 0.02) -> bool:
    deadline = time.monotonic() + timeout_s
    while True:
        if condition():
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(step_s)


class Build:
    """The binaries of one build directory."""

    def __init__(self, root: Path):
        self.root = root
        self.ombrel = root / "ombrel"
        self.unit = root / "ombrel-unit"
        self.floor = root / "bench" / "ombrel-bench-floor"
        self.wake_probe = root / "bench" / "ombrel-bench-wakes.so"
        self.help_program = root / "ombrel-help"

    def missing(self) -> list[Path]:
        return [p for p in (self.ombrel, self.unit, self.floor, self.wake_probe) if not p.exists()]


class Workspace:
    """A private folder for the run's sockets, links, logs and the programs' own output."""

    def __init__(self, folder: Path):
        self.folder = folder
        self._names = 0
        runtime = folder / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        self.runtime = runtime

    def path(self, stem: str) -> Path:
        self._names += 1
        return self.folder / f"{stem}-{self._names}"

    def base_environment(self, platform: dict[str, str]) -> dict[str, str]:
        environment = {k: v for k, v in os.environ.items() if not k.startswith("OMBREL_")}
        environment.pop("LD_PRELOAD", None)
        environment["XDG_RUNTIME_DIR"] = str(self.runtime)
        environment.update(platform)
        return environment


class Unit:
    """ombrel-unit on a pseudo-terminal, reached through a link, logging every byte."""

    def __init__(self, build: Build, workspace: Workspace, options: list[str]):
        self.link = workspace.path("com1")
        self.log = workspace.path("unit-log").with_suffix(".jsonl")
        self._output = workspace.path("unit-output").with_suffix(".txt")
        with open(self._output, "w") as output:
            self.process = subprocess.Popen(
                [str(build.unit), "--link", str(self.link), "--log", str(self.log), *options],
                stdout=output, stderr=subprocess.STDOUT)
        if not wait_until(lambda: f"link {self.link}" in self._output.read_text(), 10):
            self.stop()
            raise RuntimeError(f"ombrel-unit did not start: {self._output.read_text()}")

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Hook:
    """A line-by-line conversation with ombrel's test hook."""

    def __init__(self, path: Path, timeout_s: float = 10.0):
        deadline = time.monotonic() + timeout_s
        while True:
            self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                self._socket.connect(str(path))
                break
            except OSError:  # there, but not listening yet
                self._socket.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)
        self._buffer = b""

    def ask(self, command: str, timeout_s: float = 5.0) -> str:
        self._socket.sendall(command.encode() + b"\n")
        deadline = time.monotonic() + timeout_s
        while b"\n" not in self._buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self._socket], [], [], remaining)[0]:
                raise TimeoutError(f"ombrel did not answer '{command}'")
            chunk = self._socket.recv(4096)
            if not chunk:
                raise ConnectionError(f"ombrel closed its hook during '{command}'")
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line.decode()

    def close(self) -> None:
        self._socket.close()


class Ombrel:
    """The real program, COM1 at a unit's link, remote-controlled through its test hook.

    With a wake file, the wake-up probe is preloaded and writes there when the program ends;
    extra_environment adds variables (OMBREL_ ones included) to what the program gets."""

    def __init__(self, build: Build, workspace: Workspace, platform: dict[str, str],
                 com1: Path, wake_file: Path | None = None,
                 extra_environment: dict[str, str] | None = None):
        hook_path = workspace.path("hook")
        environment = workspace.base_environment(platform)
        environment.update(extra_environment or {})
        environment["OMBREL_COM1"] = str(com1)
        environment["OMBREL_TEST_HOOK"] = str(hook_path)
        if wake_file:
            environment["LD_PRELOAD"] = str(build.wake_probe)
            environment["OMBREL_BENCH_WAKES"] = str(wake_file)
        self.wake_file = wake_file
        self._errors = open(workspace.path("ombrel-stderr").with_suffix(".txt"), "w")
        self.process = subprocess.Popen([str(build.ombrel)], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=self._errors)
        self.pid = self.process.pid
        if not wait_until(lambda: hook_path.exists() or self.process.poll() is not None, 15):
            self.kill()
            raise RuntimeError("ombrel's test hook did not come up")
        if self.process.poll() is not None:
            self._errors.close()
            raise RuntimeError(f"ombrel ended at start with status {self.process.returncode}")
        self.hook = Hook(hook_path)

    def show_main_window(self) -> None:
        """Dismisses the splash and waits until the main window shows."""
        self.hook.ask("splash")
        if not wait_until(lambda: self.hook.ask("visible Form1") == "1", 10):
            raise RuntimeError("ombrel's main window did not show")

    def click(self, control: str) -> tuple[float, float]:
        """Clicks a button; returns when the command was sent and when its answer came back.

        The hook answers, then clicks on its event loop's next pass: the click lies between the
        two moments, which the wake-up probe narrows down (lateness.click_moment)."""
        sent = monotonic_ms()
        answer = self.hook.ask(f"click {control}")
        answered = monotonic_ms()
        if answer != "ok":
            raise RuntimeError(f"click {control}: {answer}")
        return sent, answered

    def status(self) -> str:
        return self.hook.ask("text Form1.Status")

    def wait_for_status(self, expected: str, timeout_s: float, step_s: float = 0.1) -> str | None:
        """None once the status line shows the text; otherwise what it shows at the timeout."""
        if wait_until(lambda: self.status() == expected, timeout_s, step_s):
            return None
        return self.status()

    def set_text(self, control: str, text: str) -> None:
        answer = self.hook.ask(f"settext {control} {text}")
        if answer != "ok":
            raise RuntimeError(f"settext {control}: {answer}")

    def dismiss_message(self) -> str | None:
        """Presses OK in an open message box; returns its text, or None when none was open."""
        text = self.hook.ask("modal")
        if not text:
            return None
        self.hook.ask("accept")
        return text

    def quit(self) -> None:
        try:
            self.hook.ask("quit")
            self.process.wait(10)
        except (OSError, TimeoutError, ConnectionError, subprocess.TimeoutExpired):
            self.kill()
        finally:
            self.hook.close()
            self._errors.close()

    def kill(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._errors.close()


class Floor:
    """The minimal Qt program, left open after its first paint; with label, its window holds
    one text label."""

    def __init__(self, build: Build, workspace: Workspace, platform: dict[str, str],
                 wake_file: Path | None = None, timer_ms: int = 0, label: bool = False):
        environment = workspace.base_environment(platform)
        if label:
            environment["OMBREL_BENCH_FLOOR_LABEL"] = "1"
        if timer_ms:
            environment["OMBREL_BENCH_TIMER_MS"] = str(timer_ms)
        if wake_file:
            environment["LD_PRELOAD"] = str(build.wake_probe)
            environment["OMBREL_BENCH_WAKES"] = str(wake_file)
        self.wake_file = wake_file
        self.process = subprocess.Popen([str(build.floor)], env=environment,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.pid = self.process.pid
        # What it printed by its first paint: "process-started", "timer-started", "main-painted".
        self.marks: dict[str, float] = {}
        if not self._painted(15):
            self.stop()
            raise RuntimeError("the floor program did not paint its window")

    def _painted(self, timeout_s: float) -> bool:
        output = b""
        deadline = time.monotonic() + timeout_s
        while b"main-painted" not in output:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.process.stdout], [], [], remaining)[0]:
                return False
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                return False
            output += chunk
        for line in output.decode().splitlines():
            name, _, value = line.partition(" ")
            self.marks[name] = float(value)
        return True

    def stop(self) -> None:
        """Closes its standard input, on which it ends normally (and the probe writes its file)."""
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

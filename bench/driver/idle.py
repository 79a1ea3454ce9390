"""Idle cost: CPU time and wake-ups over stretches of time in which nothing, or only the speed
ticks, should happen.

Wake-ups are the threads' voluntary context switches: each is a sleep that something ended. The
wake-up probe adds which of the user-interface thread's wake-ups were timers running out."""

from __future__ import annotations

import time
from dataclasses import dataclass, field
from pathlib import Path

from . import procfs
from .programs import Build, Floor, Ombrel, Unit, Workspace, monotonic_ms
from .stats import Summary, summarize
from .wakes import between, main_thread, read_wakes, timer_wakes

SETTLE_S = 2.0
WINDOW_S = 10.0


@dataclass(frozen=True)
class Window:
    """What one process did over one stretch of time."""

    start_ms: float
    end_ms: float
    before: procfs.CpuSample
    after: procfs.CpuSample

    @property
    def cpu_percent(self) -> float:
        return (self.after.cpu_ms - self.before.cpu_ms) / (self.end_ms - self.start_ms) * 100

    @property
    def wakeups_per_s(self) -> float:
        switches = self.after.voluntary_switches - self.before.voluntary_switches
        return switches / (self.end_ms - self.start_ms) * 1000


def watch(pids: dict[str, int], seconds: float) -> dict[str, Window]:
    """Watches several processes over the same stretch of time."""
    before = {name: procfs.cpu_sample(pid) for name, pid in pids.items()}
    start = monotonic_ms()
    time.sleep(seconds)
    end = monotonic_ms()
    return {name: Window(start, end, before[name], procfs.cpu_sample(pid))
            for name, pid in pids.items()}


def timers_within(wake_file: Path, pid: int, window: Window) -> list[float]:
    """When the process's user-interface thread woke because a timer was due."""
    wakes = between(main_thread(read_wakes(wake_file), pid), window.start_ms, window.end_ms)
    return timer_wakes(wakes)


@dataclass
class IdleFigures:
    """Per program (and state), one value per watched window."""

    cpu_percent: dict[str, list[float]] = field(default_factory=dict)
    wakeups_per_s: dict[str, list[float]] = field(default_factory=dict)
    timer_wakeups_per_s: dict[str, list[float]] = field(default_factory=dict)
    # The time between one timer wake-up and the next, over all windows.
    timer_spacing_ms: dict[str, list[float]] = field(default_factory=dict)

    def add(self, name: str, window: Window, timers: list[float]) -> None:
        seconds = (window.end_ms - window.start_ms) / 1000
        self.cpu_percent.setdefault(name, []).append(window.cpu_percent)
        self.wakeups_per_s.setdefault(name, []).append(window.wakeups_per_s)
        self.timer_wakeups_per_s.setdefault(name, []).append(len(timers) / seconds)
        self.timer_spacing_ms.setdefault(name, []).extend(b - a for a, b in zip(timers, timers[1:]))

    def summary(self, figure: str, name: str) -> Summary:
        return summarize(getattr(self, figure).get(name, []))


def measure_idle(build: Build, workspace: Workspace, platform: dict[str, str], runs: int,
                 figures: IdleFigures) -> None:
    """ombrel with its main window up and a quiet unit on COM1, beside the floor."""
    for _ in range(runs):
        unit = Unit(build, workspace, ["--speed", "off"])
        program = Ombrel(build, workspace, platform, unit.link, workspace.path("wakes-ombrel"))
        floor = None
        try:
            program.show_main_window()
            floor = Floor(build, workspace, platform, workspace.path("wakes-floor"))
            time.sleep(SETTLE_S)
            windows = watch({"ombrel": program.pid, "floor": floor.pid}, WINDOW_S)
        finally:
            program.quit()
            if floor:
                floor.stop()
            unit.stop()
        for name, process in (("ombrel", program), ("floor", floor)):
            window = windows[name]
            figures.add(name, window, timers_within(process.wake_file, process.pid, window))

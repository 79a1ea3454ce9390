"""Start-up: from spawning a program to the first paint of its windows, ombrel against the floor.

Both programs run with OMBREL_BENCH_STARTUP=1: they print the monotonic clock at their first
paints and quit. ombrel's probe dismisses the splash as soon as it is painted. Times are measured
from the moment the benchmark spawns the process."""

from __future__ import annotations

import resource
import subprocess
from dataclasses import dataclass, field

from .programs import Build, Workspace, monotonic_ms
from .stats import Summary, summarize


@dataclass
class StartupTimes:
    """Milliseconds from the spawn, one value per run; cpu_ms is the whole run's CPU time."""

    marks: dict[str, dict[str, list[float]]] = field(default_factory=dict)

    def add(self, program: str, marks: dict[str, float]) -> None:
        for name, value in marks.items():
            self.marks.setdefault(program, {}).setdefault(name, []).append(value)

    def summary(self, program: str, mark: str) -> Summary:
        return summarize(self.marks.get(program, {}).get(mark, []))

    def phase(self, program: str, start: str, end: str) -> Summary:
        """The time between two marks, run by run."""
        runs = self.marks.get(program, {})
        return summarize([b - a for a, b in zip(runs.get(start, []), runs.get(end, []))])


def _children_cpu_ms() -> float:
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (usage.ru_utime + usage.ru_stime) * 1000


def _paint_times(program: str, environment: dict[str, str]) -> dict[str, float]:
    cpu_before = _children_cpu_ms()
    spawned = monotonic_ms()
    result = subprocess.run([program], env=environment, capture_output=True, text=True,
                            timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"{program} ended with status {result.returncode}: {result.stderr}")
    marks = {"cpu_ms": _children_cpu_ms() - cpu_before}
    for line in result.stdout.splitlines():
        name, _, value = line.partition(" ")
        marks[name] = float(value) - spawned
    return marks


def measure_startup(build: Build, workspace: Workspace, platform: dict[str, str], com1: str,
                    runs: int) -> StartupTimes:
    """ombrel, the floor, and the floor with one text label ("floor+label")."""
    environment = workspace.base_environment(platform)
    environment["OMBREL_BENCH_STARTUP"] = "1"
    environment["OMBREL_COM1"] = com1
    programs = {"ombrel": (str(build.ombrel), environment),
                "floor": (str(build.floor), environment),
                "floor+label": (str(build.floor),
                                dict(environment, OMBREL_BENCH_FLOOR_LABEL="1"))}
    times = StartupTimes()
    # One unmeasured start each first, so all find their libraries in the page cache; then they
    # take turns, and which goes first rotates.
    for program, program_environment in programs.values():
        _paint_times(program, program_environment)
    names = list(programs)
    for run in range(runs):
        for name in names[run % len(names):] + names[:run % len(names)]:
            times.add(name, _paint_times(*programs[name]))
    return times

"""The wake-up probe's file: when a program's event loop came back from waiting."""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Wake:
    ms: float  # monotonic clock
    tid: int
    ready: int  # descriptors ready; 0: the wait ran out, a timer is due

    @property
    def timed_out(self) -> bool:
        return self.ready == 0


def read_wakes(path: Path) -> list[Wake]:
    if not path.exists():
        raise RuntimeError(f"the wake-up probe wrote no file {path}: did the program end normally?")
    wakes = []
    for line in path.read_text().splitlines():
        ms, tid, ready = line.split()
        wakes.append(Wake(float(ms), int(tid), int(ready)))
    return wakes


def main_thread(wakes: list[Wake], pid: int) -> list[Wake]:
    """The user-interface thread's wakes: on Linux its thread id is the process id."""
    return [w for w in wakes if w.tid == pid]


def between(wakes: list[Wake], start_ms: float, end_ms: float) -> list[Wake]:
    return [w for w in wakes if start_ms <= w.ms < end_ms]


def timer_wakes(wakes: list[Wake]) -> list[float]:
    return [w.ms for w in wakes if w.timed_out]

"""What Linux's /proc tells about a running program: memory, CPU time, wake-ups, libraries."""

from __future__ import annotations

import os
import time
from dataclasses import dataclass
from pathlib import Path


def _status_field(pid: int, field: str, task: str | None = None) -> int:
    path = f"/proc/{pid}/task/{task}/status" if task else f"/proc/{pid}/status"
    for line in Path(path).read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def rss_kib(pid: int) -> int:
    """Resident memory, as the system monitor shows it."""
    return _status_field(pid, "VmRSS")


def pss_kib(pid: int) -> int:
    """Proportional memory: shared pages divided among the processes that share them, so the
    figures of several processes add up."""
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    return 0


def private_kib(pid: int) -> int:
    """Memory only this process maps, resident: its own heap and stacks, and the pages of files
    no other process maps. Unlike PSS it does not change with what other processes map."""
    total = 0
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        if line.startswith(("Private_Clean:", "Private_Dirty:")):
            total += int(line.split()[1])
    return total


def descendants(pid: int) -> list[int]:
    """The process and every process below it (the web engine's helpers)."""
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        queue.extend(children.get(current, []))
    return found


def maps_mention(pid: int, fragment: str) -> bool:
    """Whether a library whose path contains the fragment is mapped into the process."""
    return fragment in Path(f"/proc/{pid}/maps").read_text()


@dataclass(frozen=True)
class CpuSample:
    """A process's CPU time and its threads' context switches, summed over its threads."""

    cpu_ms: float
    voluntary_switches: int
    involuntary_switches: int
    threads: int


def cpu_sample(pid: int) -> CpuSample:
    cpu_ns = voluntary = involuntary = threads = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            cpu_ns += int(Path(f"/proc/{pid}/task/{task}/schedstat").read_text().split()[0])
            voluntary += _status_field(pid, "voluntary_ctxt_switches", task)
            involuntary += _status_field(pid, "nonvoluntary_ctxt_switches", task)
            threads += 1
        except (OSError, IndexError, ValueError):
            continue  # a thread that ended meanwhile
    return CpuSample(cpu_ns / 1e6, voluntary, involuntary, threads)


def load_average() -> str:
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def _kib_by_mapping(pid: int, measure: str) -> dict[str, int]:
    """KiB of one smaps measure ("Rss:", "Pss:") per mapped file ("[heap]", "[anon]" and the
    like for the rest)."""
    totals: dict[str, int] = {}
    name = "[anon]"
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        fields = line.split()
        if fields and "-" in fields[0] and not fields[0].endswith(":"):
            name = fields[5] if len(fields) > 5 else "[anon]"
        elif fields and fields[0] == measure:
            totals[name] = totals.get(name, 0) + int(fields[1])
    return totals


def rss_by_mapping(pid: int) -> dict[str, int]:
    """Resident KiB per mapped file."""
    return _kib_by_mapping(pid, "Rss:")


def pss_by_mapping(pid: int) -> dict[str, int]:
    """Proportional set size in KiB per mapped file."""
    return _kib_by_mapping(pid, "Pss:")


def busy_cores(seconds: float = 2.0) -> float:
    """How many cores' worth of CPU the whole machine used over a short while."""

    def sample() -> tuple[int, int]:
        fields = [int(v) for v in Path("/proc/stat").read_text().splitlines()[0].split()[1:]]
        idle = fields[3] + fields[4]  # idle and waiting for I/O
        return sum(fields) - idle, sum(fields)

    busy_before, total_before = sample()
    time.sleep(seconds)
    busy_after, total_after = sample()
    share = (busy_after - busy_before) / max(1, total_after - total_before)
    return share * (os.cpu_count() or 1)

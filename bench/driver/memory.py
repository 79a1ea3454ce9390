"""Memory: resident memory with the main window idle, ombrel against the floor, and whether the
web engine is kept out of the program until the help window opens (helpwindow.py measures the
window itself)."""

from __future__ import annotations

import time
from dataclasses import dataclass, field

from . import procfs
from .programs import Build, Floor, Ombrel, Unit, Workspace, wait_until
from .stats import Summary, summarize

SETTLE_S = 1.0  # after the first paint, for late allocations (fonts, pictures) to land

# Libraries the web engine brings; none of them belongs in a program whose help window is shut.
ENGINE_LIBRARIES = ("libQt6WebEngineCore", "libQt6WebEngineWidgets", "libLLVM", "swrast",
                    "libgallium")


@dataclass
class MemoryFigures:
    ombrel_rss_kib: list[float] = field(default_factory=list)
    floor_rss_kib: list[float] = field(default_factory=list)
    label_floor_rss_kib: list[float] = field(default_factory=list)
    engine_libraries_at_idle: set[str] = field(default_factory=set)
    # Resident KiB per mapping, of the first run of each.
    ombrel_mappings: dict[str, int] = field(default_factory=dict)
    floor_mappings: dict[str, int] = field(default_factory=dict)

    def summary(self, name: str) -> Summary:
        return summarize([float(v) for v in getattr(self, name)])


def _engine_libraries(pid: int) -> set[str]:
    return {name for name in ENGINE_LIBRARIES if procfs.maps_mention(pid, name)}


def _floor_memory(build: Build, workspace: Workspace, platform: dict[str, str],
                  label: bool) -> tuple[int, dict[str, int]]:
    floor = Floor(build, workspace, platform, label=label)
    try:
        time.sleep(SETTLE_S)
        return procfs.rss_kib(floor.pid), procfs.rss_by_mapping(floor.pid)
    finally:
        floor.stop()


def measure_memory(build: Build, workspace: Workspace, platform: dict[str, str],
                   runs: int) -> MemoryFigures:
    figures = MemoryFigures()
    for _ in range(runs):
        unit = Unit(build, workspace, ["--speed", "off"])
        program = Ombrel(build, workspace, platform, unit.link)
        try:
            program.show_main_window()
            time.sleep(SETTLE_S)
            figures.ombrel_rss_kib.append(procfs.rss_kib(program.pid))
            figures.ombrel_mappings = figures.ombrel_mappings or procfs.rss_by_mapping(program.pid)
            figures.engine_libraries_at_idle |= _engine_libraries(program.pid)
        finally:
            program.quit()
            unit.stop()

        floor_rss, floor_mappings = _floor_memory(build, workspace, platform, label=False)
        figures.floor_rss_kib.append(floor_rss)
        figures.floor_mappings = figures.floor_mappings or floor_mappings
        figures.label_floor_rss_kib.append(_floor_memory(build, workspace, platform, True)[0])
    return figures

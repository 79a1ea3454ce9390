"""Memory: resident memory with the main window idle, ombrel against the floor, and what the
help window adds the first time it opens (in ombrel and in the web engine's own processes)."""

from __future__ import annotations

import time
from dataclasses import dataclass, field

from . import procfs
from .programs import Build, Floor, Ombrel, Unit, Workspace, wait_until
from .stats import Summary, summarize

SETTLE_S = 1.0  # after the first paint, for late allocations (fonts, pictures) to land
HELP_SETTLE_S = 2.0

# Libraries the web engine brings; none of them belongs in a program whose help window is shut.
ENGINE_LIBRARIES = ("libQt6WebEngineCore", "libQt6WebEngineWidgets", "libLLVM", "swrast",
                    "libgallium")


@dataclass
class MemoryFigures:
    ombrel_rss_kib: list[float] = field(default_factory=list)
    floor_rss_kib: list[float] = field(default_factory=list)
    label_floor_rss_kib: list[float] = field(default_factory=list)
    engine_libraries_at_idle: set[str] = field(default_factory=set)
    help_main_rss_added_kib: list[float] = field(default_factory=list)
    help_total_pss_added_kib: list[float] = field(default_factory=list)
    help_processes: list[float] = field(default_factory=list)
    engine_loaded_with_help: list[bool] = field(default_factory=list)
    help_open_ms: list[float] = field(default_factory=list)
    # Resident KiB per mapping, of the first run of each.
    ombrel_mappings: dict[str, int] = field(default_factory=dict)
    floor_mappings: dict[str, int] = field(default_factory=dict)

    def summary(self, name: str) -> Summary:
        return summarize([float(v) for v in getattr(self, name)])


def _engine_libraries(pid: int) -> set[str]:
    return {name for name in ENGINE_LIBRARIES if procfs.maps_mention(pid, name)}


def _tree_pss_kib(pid: int) -> tuple[int, int]:
    processes = procfs.descendants(pid)
    return sum(procfs.pss_kib(p) for p in processes), len(processes)


def _page_shown(program: Ombrel) -> bool:
    """The caption is "Help" until the window loads, "Working..." while the page loads, and the
    page's title after."""
    caption = program.hook.ask("text frmBrowser")
    return caption not in ("", "Help", "Working...") and not caption.startswith("error")


def _open_help(program: Ombrel, figures: MemoryFigures) -> None:
    """Help > Contents, then waits until the page's title is the window's caption."""
    base_rss = procfs.rss_kib(program.pid)
    base_pss, _ = _tree_pss_kib(program.pid)
    started = time.monotonic()
    program.hook.ask("menu Form1.Contents")
    if not wait_until(lambda: _page_shown(program), 60, 0.05):
        raise RuntimeError("the help window did not show its page")
    figures.help_open_ms.append((time.monotonic() - started) * 1000)
    time.sleep(HELP_SETTLE_S)
    total_pss, processes = _tree_pss_kib(program.pid)
    figures.help_main_rss_added_kib.append(procfs.rss_kib(program.pid) - base_rss)
    figures.help_total_pss_added_kib.append(total_pss - base_pss)
    figures.help_processes.append(processes - 1)
    figures.engine_loaded_with_help.append("libQt6WebEngineCore" in _engine_libraries(program.pid))


def _floor_memory(build: Build, workspace: Workspace, platform: dict[str, str],
                  label: bool) -> tuple[int, dict[str, int]]:
    floor = Floor(build, workspace, platform, label=label)
    try:
        time.sleep(SETTLE_S)
        return procfs.rss_kib(floor.pid), procfs.rss_by_mapping(floor.pid)
    finally:
        floor.stop()


def measure_memory(build: Build, workspace: Workspace, platform: dict[str, str], runs: int,
                   with_help: bool) -> MemoryFigures:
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
            if with_help and build.help_module.exists():
                _open_help(program, figures)
        finally:
            program.quit()
            unit.stop()

        floor_rss, floor_mappings = _floor_memory(build, workspace, platform, label=False)
        figures.floor_rss_kib.append(floor_rss)
        figures.floor_mappings = figures.floor_mappings or floor_mappings
        figures.label_floor_rss_kib.append(_floor_memory(build, workspace, platform, True)[0])
    return figures

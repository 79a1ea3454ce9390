"""The help window with the web engine's default settings and with ombrel's own, side by side in
one run: its first opening (time to the page's title, memory it adds), what stays once it is
closed, and a second opening."""

from __future__ import annotations

import time
from dataclasses import dataclass, field
from pathlib import Path

from . import procfs
from .programs import Build, Ombrel, Unit, Workspace, wait_until
from .stats import Summary, summarize

SETTLE_S = 1.0  # after the main window's first paint
HELP_SETTLE_S = 2.0  # after the help window's caption shows the page's title
CLOSE_SETTLE_S = 1.0  # after the help window has gone

# A build with the test hooks runs the engine as it comes when this variable is set.
SETTINGS = {"engine defaults": {"OMBREL_HELP_ENGINE_DEFAULTS": "1"}, "ombrel's settings": {}}

OPENGL_LIBRARIES = ("libGLX_mesa", "libEGL_mesa", "_dri.so", "libLLVM", "libgallium")
# PSS divides a shared page among every process that maps it, in this program or not: another
# program with the web engine or an OpenGL driver open at the same time (another test run, say)
# makes ombrel's figures look smaller. Runs during which one did are repeated.
SHARED_LIBRARIES = ("libQt6WebEngineCore", "libLLVM", "_dri.so", "libgallium")
ATTEMPTS = 4  # for each run, before the benchmark gives up waiting for a clean one

# Mapped files by what they are, to show where the added PSS goes.
GROUPS = [
    ("the web engine's library (libQt6WebEngineCore)", ("libQt6WebEngineCore",)),
    ("OpenGL: Mesa's drivers, LLVM, libGL", ("libLLVM", "_dri.so", "libgallium", "libGLX",
                                              "libEGL", "libGL", "libglapi", "libdrm")),
    ("Qt Quick and QML", ("libQt6Quick", "libQt6Qml")),
    ("heap and anonymous memory", ("[heap]", "[anon]", "[stack]")),
]
OTHER_GROUP = "everything else (other libraries, fonts, shared memory)"


def _group(mapping: str) -> str:
    for name, fragments in GROUPS:
        if any(fragment in mapping for fragment in fragments):
            return name
    return OTHER_GROUP


def _pss_by_group(pids: list[int]) -> dict[str, float]:
    totals: dict[str, float] = {}
    for pid in pids:
        try:
            by_mapping = procfs.pss_by_mapping(pid)
        except OSError:
            continue  # a helper that ended meanwhile
        for mapping, kib in by_mapping.items():
            group = _group(mapping)
            totals[group] = totals.get(group, 0) + kib
    return totals


@dataclass
class Opening:
    """One opening of the help window, against the same program just before its first."""

    open_ms: list[float] = field(default_factory=list)
    rss_added_kib: list[float] = field(default_factory=list)
    pss_added_kib: list[float] = field(default_factory=list)
    helper_processes: list[float] = field(default_factory=list)
    opengl_mapped: list[bool] = field(default_factory=list)

    def summary(self, name: str) -> Summary:
        return summarize([float(v) for v in getattr(self, name)])


@dataclass
class HelpFigures:
    first: dict[str, Opening] = field(default_factory=dict)  # by settings
    discarded_runs: int = 0  # another program mapped the same libraries meanwhile
    second: dict[str, Opening] = field(default_factory=dict)
    pss_kept_after_close_kib: dict[str, list[float]] = field(default_factory=dict)
    # ombrel's own private memory once the window has closed, against before it opened (KiB),
    # and whether the engine's library was still mapped into ombrel then; by settings.
    private_kept_after_close_kib: dict[str, list[float]] = field(default_factory=dict)
    engine_mapped_after_close: dict[str, list[bool]] = field(default_factory=dict)
    # Added PSS by group (KiB), of the first run of each settings' first opening.
    pss_by_group: dict[str, dict[str, float]] = field(default_factory=dict)

    def kept(self, settings: str) -> Summary:
        return summarize(self.pss_kept_after_close_kib.get(settings, []))

    def private_kept(self, settings: str) -> Summary:
        return summarize(self.private_kept_after_close_kib.get(settings, []))


def _page_shown(program: Ombrel) -> bool:
    """The caption is "Help" until the window loads, "Working..." while the page loads, and the
    page's title after."""
    caption = program.hook.ask("text frmBrowser")
    return caption not in ("", "Help", "Working...") and not caption.startswith("error")


def _help_programs(pids: list[int]) -> list[int]:
    """The help window's own program among the processes."""
    found = []
    for pid in pids:
        try:
            if Path(f"/proc/{pid}/comm").read_text().strip() == "ombrel-help":
                found.append(pid)
        except OSError:
            continue
    return found


def _tree(program: Ombrel) -> list[int]:
    return procfs.descendants(program.pid)


def _own_display_server(entry: Path, platform: dict[str, str]) -> bool:
    """The X server the program draws on maps the OpenGL driver for its own GLX: that is part of
    the platform, the same in every run."""
    display = platform.get("DISPLAY")
    if not display:
        return False
    try:
        arguments = (entry / "cmdline").read_bytes().split(b"\0")
    except OSError:
        return False
    return arguments[0].endswith(b"Xvfb") and display.encode() in arguments


def _others_map_shared_libraries(program: Ombrel, platform: dict[str, str]) -> bool:
    """Whether a process outside ombrel's tree maps the engine's or an OpenGL library that a
    process of the tree maps too."""
    own = set(_tree(program))
    mapped = set()
    for pid in own:
        try:
            maps = Path(f"/proc/{pid}/maps").read_text()
        except OSError:
            continue
        mapped |= {library for library in SHARED_LIBRARIES if library in maps}
    if not mapped:
        return False
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) in own:
            continue
        try:
            maps = (entry / "maps").read_text()
        except OSError:
            continue
        if _own_display_server(entry, platform):
            continue
        if any(library in maps for library in mapped):
            return True
    return False


def _tree_pss_kib(pids: list[int]) -> int:
    total = 0
    for pid in pids:
        try:
            total += procfs.pss_kib(pid)
        except OSError:
            continue
    return total


def _open(program: Ombrel, opening: Opening, base_rss: int, base_pss: int) -> list[int]:
    """Help > Contents; waits until the page's title is the window's caption, then a while."""
    started = time.monotonic()
    program.hook.ask("menu Form1.Contents")
    if not wait_until(lambda: _page_shown(program), 60, 0.01):
        raise RuntimeError("the help window did not show its page")
    opening.open_ms.append((time.monotonic() - started) * 1000)
    time.sleep(HELP_SETTLE_S)
    pids = _tree(program)
    opening.rss_added_kib.append(procfs.rss_kib(program.pid) - base_rss)
    opening.pss_added_kib.append(_tree_pss_kib(pids) - base_pss)
    opening.helper_processes.append(len(pids) - 1)
    # ombrel and the help window's program, where the engine's browser side runs.
    opening.opengl_mapped.append(any(procfs.maps_mention(pid, library)
                                     for pid in [program.pid] + _help_programs(pids)
                                     for library in OPENGL_LIBRARIES))
    return pids


def _close(program: Ombrel) -> None:
    if program.hook.ask("close frmBrowser") != "ok":
        raise RuntimeError("the help window could not be closed")
    if not wait_until(lambda: program.hook.ask("text frmBrowser").startswith("error"), 10, 0.05):
        raise RuntimeError("the help window did not close")
    time.sleep(CLOSE_SETTLE_S)


def _one_run(build: Build, workspace: Workspace, platform: dict[str, str], settings: str,
             figures: HelpFigures) -> bool:
    """One program's first opening, closing and second opening; False (and nothing recorded)
    when another program mapped the same libraries meanwhile."""
    first, second = Opening(), Opening()
    unit = Unit(build, workspace, ["--speed", "off"])
    program = Ombrel(build, workspace, platform, unit.link,
                     extra_environment=SETTINGS[settings])
    try:
        program.show_main_window()
        time.sleep(SETTLE_S)
        clean = not _others_map_shared_libraries(program, platform)
        base_rss = procfs.rss_kib(program.pid)
        base_private = procfs.private_kib(program.pid)
        base_pss = _tree_pss_kib(_tree(program))
        base_groups = _pss_by_group([program.pid])
        pids = _open(program, first, base_rss, base_pss)
        groups = _pss_by_group(pids)
        clean = clean and not _others_map_shared_libraries(program, platform)
        _close(program)
        kept = _tree_pss_kib(_tree(program)) - base_pss
        private_kept = procfs.private_kib(program.pid) - base_private
        engine_mapped = procfs.maps_mention(program.pid, "libQt6WebEngineCore")
        _open(program, second, base_rss, base_pss)
        clean = clean and not _others_map_shared_libraries(program, platform)
    finally:
        program.quit()
        unit.stop()
    if not clean:
        figures.discarded_runs += 1
        return False
    for figure, opening in ((figures.first, first), (figures.second, second)):
        merged = figure.setdefault(settings, Opening())
        for name in ("open_ms", "rss_added_kib", "pss_added_kib", "helper_processes",
                     "opengl_mapped"):
            getattr(merged, name).extend(getattr(opening, name))
    figures.pss_kept_after_close_kib.setdefault(settings, []).append(kept)
    figures.private_kept_after_close_kib.setdefault(settings, []).append(private_kept)
    figures.engine_mapped_after_close.setdefault(settings, []).append(engine_mapped)
    if settings not in figures.pss_by_group:
        figures.pss_by_group[settings] = {
            group: groups.get(group, 0) - base_groups.get(group, 0)
            for group in [name for name, _ in GROUPS] + [OTHER_GROUP]}
    return True


def measure_help_window(build: Build, workspace: Workspace, platform: dict[str, str],
                        runs: int) -> HelpFigures:
    """runs of each settings, taking turns, each in a fresh program."""
    figures = HelpFigures()
    for _ in range(runs):
        for settings in SETTINGS:
            for _attempt in range(ATTEMPTS):
                if _one_run(build, workspace, platform, settings, figures):
                    break
                time.sleep(5)
    return figures

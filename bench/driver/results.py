"""Everything one benchmark run measured, and the targets it is held to."""

from __future__ import annotations

from dataclasses import dataclass, field

from .helpwindow import HelpFigures
from .idle import IdleFigures
from .memory import MemoryFigures
from .pacing import PacingFigures
from .startup import StartupTimes

RATIO_TARGET = 1.25  # start-up and idle memory, against the floor
IDLE_CPU_TARGET_PERCENT = 0.1
MEDIAN_LATENESS_TARGET_MS = 2.0
MAX_LATENESS_TARGET_MS = {"idle": 15.0, "other core busy": 30.0}
# The help window with ombrel's settings, against the engine's defaults in the same run, on a real
# display: added PSS at most this share, first opening no slower.
HELP_PSS_SHARE_TARGET = 0.5
HELP_PSS_TARGET_PLATFORM = "Xvfb"
# Once the help window has closed, ombrel's own private memory is back within this much of what it
# was before the window first opened: the window and the engine were in a process of their own.
HELP_PRIVATE_KEPT_MIB = 5.0

# More than this much other work around the run makes its figures suspect.
QUIET_MACHINE_CORES = 0.1


@dataclass
class Results:
    date: str
    machine: str
    build: str
    startup_runs: int
    memory_runs: int
    idle_runs: int
    load_before: str = ""
    load_after: str = ""
    busy_before: float = 0.0  # cores the machine kept busy before the run, and after it
    busy_after: float = 0.0
    duration_s: float = 0.0
    startup: dict[str, StartupTimes] = field(default_factory=dict)  # by platform
    memory: dict[str, MemoryFigures] = field(default_factory=dict)  # by platform
    help: dict[str, HelpFigures] = field(default_factory=dict)  # by platform
    idle: IdleFigures = field(default_factory=IdleFigures)
    pacing: dict[str, PacingFigures] = field(default_factory=dict)  # by machine load
    profile: list[tuple[str, str, float]] = field(default_factory=list)
    profile_skipped: str = ""

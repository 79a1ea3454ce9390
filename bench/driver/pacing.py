"""Pacing: how late ombrel's bytes reach the line, and its timers tick, against the schedule.

Three sessions of the real program against the simulated unit, each with the wake-up probe
preloaded: a set-up that gives up after 50 polls, a connection followed by downloads and uploads,
and 60 s of speed ticks (also watched for their CPU cost). The floor: the minimal Qt program
running bare precise timers of the same periods, watched by the same probe."""

from __future__ import annotations

import contextlib
import time
from dataclasses import dataclass, field

from . import schedules
from .idle import IdleFigures, WINDOW_S, timers_within, watch
from .lateness import Lateness, measure, tick_lateness
from .programs import Build, Floor, Ombrel, Unit, Workspace
from .unitlog import LineByte, bytes_from_pc
from .wakes import Wake, main_thread, read_wakes

SETTLE_S = 1.0
FLOOR_SECONDS = 20


@dataclass
class PacingFigures:
    by_exchange: dict[str, Lateness] = field(default_factory=dict)
    period_ms: dict[str, int] = field(default_factory=dict)  # of each exchange's timer
    floor_by_period: dict[int, Lateness] = field(default_factory=dict)
    # Exchanges that did not end as they should (a loaded machine can make the unit too late).
    incidents: list[str] = field(default_factory=list)

    def check(self, program: Ombrel, exchange: str, expected: str, timeout_s: float) -> None:
        """Notes an exchange whose status line does not end as expected, or that left a message."""
        shown = program.wait_for_status(expected, timeout_s)
        if shown is not None:
            self.incidents.append(f"{exchange} ended with \"{shown}\"")
        message = program.dismiss_message()
        if message is not None:
            self.incidents.append(f"{exchange} showed \"{message}\"")

    def add(self, schedule: schedules.Schedule, line: list[LineByte] | None, wakes: list[Wake],
            click: tuple[float, float]) -> None:
        self.period_ms[schedule.name] = schedule.period_ms
        try:
            lateness = measure(line, wakes, click, schedule)
        except ValueError as mismatch:
            self.incidents.append(str(mismatch))
            return
        self.by_exchange.setdefault(schedule.name, Lateness()).extend(lateness)


class Session:
    """A unit and the program wired to it, main window up; close() hands back what they saw."""

    def __init__(self, build: Build, workspace: Workspace, platform: dict[str, str],
                 unit_options: list[str]):
        self.unit = Unit(build, workspace, unit_options)
        try:
            self.program = Ombrel(build, workspace, platform, self.unit.link,
                                  workspace.path("wakes-pacing"))
        except Exception:
            self.unit.stop()
            raise
        try:
            self.program.show_main_window()
            time.sleep(SETTLE_S)
        except Exception:
            self.close()
            raise

    def close(self) -> tuple[list[LineByte], list[Wake]]:
        """Ends both; returns the PC's bytes on the line and the program's user-interface
        thread's wake-ups."""
        self.program.quit()
        self.unit.stop()
        wakes = main_thread(read_wakes(self.program.wake_file), self.program.pid)
        return bytes_from_pc(self.unit.log), wakes


def _speed_ticks(build, workspace, platform, figures: PacingFigures, costs: IdleFigures | None,
                 seconds: int):
    """A unit that was not power-cycled reports its speed each second; Get Speed shows it."""
    session = Session(build, workspace, platform, ["--answer-poll", "never", "--speed", "drive"])
    try:
        clicked = session.program.click("Form1.Command5")
        windows = [watch({"ombrel": session.program.pid}, WINDOW_S)["ombrel"]
                   for _ in range(int(seconds / WINDOW_S))]
        time.sleep(0.5)
    finally:
        _, wakes = session.close()
    schedule = schedules.speed_ticks(seconds)
    figures.add(schedule, None, wakes, clicked)
    if costs is not None:
        for window in windows:
            costs.add("ombrel speed ticks",
                      window, timers_within(session.program.wake_file, session.program.pid, window))


def _give_up(build, workspace, platform, figures: PacingFigures) -> None:
    session = Session(build, workspace, platform, ["--answer-poll", "never", "--speed", "off"])
    try:
        clicked = session.program.click("Form1.Command1")
        time.sleep(19.8 + 0.3)
        figures.check(session.program, "the set-up", "Error connecting did you cycle power?", 3)
    finally:
        line, wakes = session.close()
    schedule = schedules.give_up_setup()
    figures.add(schedule, line, wakes, clicked)


def _transfers(build, workspace, platform, figures: PacingFigures, rounds: int) -> None:
    """Connects, then downloads and uploads the settings in turn."""
    session = Session(build, workspace, platform, ["--speed", "off"])
    clicks: list[tuple[schedules.Schedule, tuple[float, float]]] = []
    try:
        program = session.program
        program.click("Form1.Command1")
        if program.wait_for_status("Connected ", 10) is not None:
            raise RuntimeError(f"ombrel did not connect to the unit: \"{program.status()}\"")
        for _ in range(rounds):
            clicks.append((schedules.download(), program.click("Form1.Command3")))
            time.sleep(1.2 + 0.2)
            figures.check(program, "a download", "Parameters downloaded", 3)
            # The upload sends known values, whatever the download brought.
            for control, value in zip(schedules.UPLOAD_FIELDS, schedules.UPLOAD_SETTINGS):
                if control:
                    program.set_text(control, str(value))
            clicks.append((schedules.upload(), program.click("Form1.Command4")))
            time.sleep(0.75 + 0.2)
            figures.check(program, "an upload", "Parameters sent", 3)
    finally:
        line, wakes = session.close()
    for schedule, clicked in clicks:
        figures.add(schedule, line, wakes, clicked)


def _floor_timers(build, workspace, platform, figures: PacingFigures) -> None:
    """The floor runs a bare precise timer of each period, all at once."""
    periods = sorted(set(figures.period_ms.values()))
    with contextlib.ExitStack() as running:
        floors = {}
        for period in periods:
            floors[period] = Floor(build, workspace, platform, workspace.path("wakes-floor"),
                                   timer_ms=period)
            running.callback(floors[period].stop)
        time.sleep(FLOOR_SECONDS + 0.5)
    for period, floor in floors.items():
        wakes = main_thread(read_wakes(floor.wake_file), floor.pid)
        late = Lateness()
        late.tick_ms, late.ticks_not_seen = tick_lateness(
            [w.ms for w in wakes], floor.marks["timer-started"],
            schedules.bare_timer(period, FLOOR_SECONDS))
        figures.floor_by_period[period] = late


def measure_pacing(build: Build, workspace: Workspace, platform: dict[str, str],
                   costs: IdleFigures | None, speed_seconds: int,
                   transfer_rounds: int) -> PacingFigures:
    """With costs, the speed ticks' CPU time and wake-ups go there too, 10 s at a time."""
    figures = PacingFigures()
    _give_up(build, workspace, platform, figures)
    _transfers(build, workspace, platform, figures, transfer_rounds)
    _speed_ticks(build, workspace, platform, figures, costs, speed_seconds)
    _floor_timers(build, workspace, platform, figures)
    return figures

"""Pacing: how late ombrel's bytes reach the line, and its timers tick, against the schedule.

Three sessions of the real program against the simulated unit, each with the wake-up probe
preloaded: 60 s of speed ticks (also watched for their CPU cost), a set-up that gives up after
50 polls, and a connection followed by downloads and uploads."""

from __future__ import annotations

import time
from dataclasses import dataclass, field

from . import schedules
from .idle import IdleFigures, WINDOW_S, timers_within, watch
from .lateness import Lateness, measure
from .programs import Build, Ombrel, Unit, Workspace
from .unitlog import LineByte, bytes_from_pc
from .wakes import Wake, main_thread, read_wakes

SETTLE_S = 1.0


@dataclass
class PacingFigures:
    by_exchange: dict[str, Lateness] = field(default_factory=dict)

    def add(self, name: str, lateness: Lateness) -> None:
        self.by_exchange.setdefault(name, Lateness()).extend(lateness)


class Session:
    """A unit and the program wired to it, main window up; quit() hands back what they saw."""

    def __init__(self, build: Build, workspace: Workspace, platform: dict[str, str],
                 unit_options: list[str]):
        self.unit = Unit(build, workspace, unit_options)
        self.program = Ombrel(build, workspace, platform, self.unit.link,
                              workspace.path("wakes-pacing"))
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
        line, wakes = session.close()
    schedule = schedules.speed_ticks(seconds)
    figures.add(schedule.name, measure(None, wakes, clicked, schedule))
    if costs is not None:
        for window in windows:
            costs.add("ombrel speed ticks",
                      window, timers_within(session.program.wake_file, session.program.pid, window))


def _give_up(build, workspace, platform, figures: PacingFigures) -> None:
    session = Session(build, workspace, platform, ["--answer-poll", "never", "--speed", "off"])
    try:
        clicked = session.program.click("Form1.Command1")
        time.sleep(19.8 + 0.3)
        session.program.wait_for_status("Error connecting did you cycle power?", 3)
    finally:
        line, wakes = session.close()
    schedule = schedules.give_up_setup()
    figures.add(schedule.name, measure(line, wakes, clicked, schedule))


def _transfers(build, workspace, platform, figures: PacingFigures, rounds: int) -> None:
    """Connects, then downloads and uploads the settings in turn."""
    session = Session(build, workspace, platform, ["--speed", "off"])
    clicks: list[tuple[schedules.Schedule, tuple[float, float]]] = []
    try:
        session.program.click("Form1.Command1")
        session.program.wait_for_status("Connected ", 5)
        for _ in range(rounds):
            clicks.append((schedules.download(), session.program.click("Form1.Command3")))
            time.sleep(1.2 + 0.2)
            session.program.wait_for_status("Parameters downloaded", 3)
            clicks.append((schedules.upload(), session.program.click("Form1.Command4")))
            time.sleep(0.75 + 0.2)
            session.program.wait_for_status("Parameters sent", 3)
    finally:
        line, wakes = session.close()
    for schedule, clicked in clicks:
        figures.add(schedule.name, measure(line, wakes, clicked, schedule))


def measure_pacing(build: Build, workspace: Workspace, platform: dict[str, str],
                   costs: IdleFigures | None, speed_seconds: int,
                   transfer_rounds: int) -> PacingFigures:
    """With costs, the speed ticks' CPU time and wake-ups go there too, 10 s at a time."""
    figures = PacingFigures()
    _give_up(build, workspace, platform, figures)
    _transfers(build, workspace, platform, figures, transfer_rounds)
    _speed_ticks(build, workspace, platform, figures, costs, speed_seconds)
    return figures

#!/usr/bin/python3
"""ombrel's benchmark: start-up, memory, idle cost and the pacing of bytes on the line, each
against its floor, and the help window with the web engine's defaults and with ombrel's settings,
printed as a markdown table and written to bench/results.md.

Usage: bench/run.py [--build DIR] [--output FILE] [--quick] [--no-xvfb]
The build must have the test hooks (the default) and the bench programs (bench/ in the tree)."""

from __future__ import annotations

import argparse
import contextlib
import datetime
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import machine, procfs, profile
from driver.display import VirtualDisplay
from driver.helpwindow import measure_help_window
from driver.idle import IdleFigures, measure_idle
from driver.load import BusyCore
from driver.memory import measure_memory
from driver.pacing import measure_pacing
from driver.programs import Build, Unit, Workspace
from driver.report import render
from driver.results import Results
from driver.startup import measure_startup

OFFSCREEN = {"QT_QPA_PLATFORM": "offscreen"}


def progress(started: float, message: str) -> None:
    print(f"bench: {time.monotonic() - started:5.0f} s  {message}", file=sys.stderr, flush=True)


def _shown(path: Path) -> str:
    """A path inside the repository as the repository names it."""
    repository = Path(__file__).resolve().parent.parent
    return str(path.relative_to(repository)) + "/" if path.is_relative_to(repository) else str(path)


def arguments() -> argparse.Namespace:
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=here.parent / "build",
                        help="the build directory (default: build/)")
    parser.add_argument("--output", type=Path,
                        help="where to write the table (default: bench/results.md; with "
                             "--quick, nowhere)")
    parser.add_argument("--quick", action="store_true",
                        help="a short trial run: few repetitions, 10 s of speed ticks")
    parser.add_argument("--no-xvfb", action="store_true", help="offscreen figures only")
    options = parser.parse_args()
    if options.output is None and not options.quick:
        options.output = here / "results.md"
    return options


def run(options: argparse.Namespace, workspace: Workspace, started: float) -> Results:
    build = Build(options.build.resolve())
    if build.missing():
        sys.exit("bench: missing " + ", ".join(map(str, build.missing())) + " (run scripts/setup)")
    quick = options.quick
    results = Results(date=datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z"),
                      machine=machine.describe(),
                      build=f"{_shown(build.root)} (RelWithDebInfo, as scripts/setup builds it)",
                      startup_runs=3 if quick else 10, memory_runs=1 if quick else 5,
                      idle_runs=1 if quick else 5, load_before=procfs.load_average(),
                      busy_before=procfs.busy_cores())
    speed_seconds, transfer_rounds = (10, 1) if quick else (60, 5)

    with contextlib.ExitStack() as stack:
        platforms = {"offscreen": OFFSCREEN}
        if not options.no_xvfb and VirtualDisplay.available():
            platforms["Xvfb"] = stack.enter_context(VirtualDisplay()).platform
        unit = Unit(build, workspace, ["--speed", "off"])
        stack.callback(unit.stop)
        for name, platform in platforms.items():
            progress(started, f"start-up, {name}")
            results.startup[name] = measure_startup(build, workspace, platform, str(unit.link),
                                                    results.startup_runs)
        for name, platform in platforms.items():
            progress(started, f"memory, {name}")
            results.memory[name] = measure_memory(build, workspace, platform,
                                                  results.memory_runs)
        if build.help_program.exists():
            for name, platform in platforms.items():
                progress(started, f"help window, engine defaults and ombrel's, {name}")
                results.help[name] = measure_help_window(build, workspace, platform,
                                                         results.memory_runs)

    progress(started, "idle cost")
    results.idle = IdleFigures()
    measure_idle(build, workspace, OFFSCREEN, results.idle_runs, results.idle)
    progress(started, "pacing, machine idle")
    results.pacing["idle"] = measure_pacing(build, workspace, OFFSCREEN, results.idle,
                                            speed_seconds, transfer_rounds)
    progress(started, "pacing, other core busy")
    with BusyCore(bound_s=speed_seconds + 90):
        results.pacing["other core busy"] = measure_pacing(build, workspace, OFFSCREEN, None,
                                                           speed_seconds, transfer_rounds)

    results.profile_skipped = profile.unavailable_reason() or ""
    if not results.profile_skipped:
        progress(started, "start-up profile (perf)")
        unit = Unit(build, workspace, ["--speed", "off"])
        try:
            results.profile = profile.startup_shares(build, workspace, OFFSCREEN, str(unit.link))
        finally:
            unit.stop()
    results.load_after = procfs.load_average()
    results.busy_after = procfs.busy_cores()
    results.duration_s = time.monotonic() - started
    return results


def main() -> None:
    options = arguments()
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="ombrel-bench-") as folder:
        results = run(options, Workspace(Path(folder)), started)
    text = render(results)
    print(text)
    if options.output:
        options.output.write_text(text)
        progress(started, f"written to {options.output}")


if __name__ == "__main__":
    main()

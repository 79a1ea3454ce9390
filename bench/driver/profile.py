"""Where ombrel's start-up time goes, from perf's call stacks (when perf is installed and the
kernel lets it sample). Shares are inclusive: a function's share holds everything it calls, so
rows overlap."""

from __future__ import annotations

import re
import shutil
import subprocess

from .programs import Build, Workspace

RUNS = 10

# The functions worth naming, in the order they run, with what they stand for. Where perf names
# one stretch of work differently from one run to the next, the names are given together (with
# "|") and the largest share counts.
FUNCTIONS = [
    ("_dl_start|dl_main", "loading and linking the libraries, before main()"),
    ("QApplicationPrivate::init", "QApplication set-up (platform plug-in, font database)"),
    ("Form1::Form1", "building the main window"),
    ("Form1::buildMenus", "of which its menu bar"),
    ("frmSplash::frmSplash", "building the splash"),
    ("OpenUnitPort", "opening COM1"),
    ("QFontDatabasePrivate::findFont", "finding and loading fonts (wherever asked)"),
    ("QIcon::addFile", "window icons (loads the image format plug-ins)"),
    ("QSvgRenderer::load", "reading the SVG pictures"),
    ("dlopen_doit", "loading plug-ins and modules (dlopen)"),
    ("QWidgetRepaintManager::paintAndFlush", "painting"),
    ("do_lookup_x", "the dynamic linker's symbol look-ups (wherever they happen)"),
]

# "  13.62%     0.00%  [.] QFontDatabasePrivate::findFont      -      -", the last columns
# being perf's IPC figures.
_LINE = re.compile(r"^\s*([\d.]+)%\s+([\d.]+)%\s+\[[.k]\]\s+(.+)$")


def unavailable_reason() -> str | None:
    if not shutil.which("perf"):
        return "perf is not installed"
    probe = subprocess.run(["perf", "record", "-q", "-o", "/dev/null", "--", "true"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        return "perf may not sample here: " + (probe.stderr.strip().splitlines() or ["?"])[-1]
    return None


def startup_shares(build: Build, workspace: Workspace,
                   platform: dict[str, str], com1: str) -> list[tuple[str, str, float]]:
    """(function, meaning, share of ombrel's start-up CPU samples in %) for each function."""
    environment = workspace.base_environment(platform)
    environment["OMBREL_BENCH_STARTUP"] = "1"
    environment["OMBREL_COM1"] = com1
    data = workspace.path("perf").with_suffix(".data")
    loop = f'for i in $(seq {RUNS}); do "$0" >/dev/null 2>&1; done'
    subprocess.run(["perf", "record", "-q", "-F", "2000", "-m", "1024",
                    "--call-graph", "dwarf,16384", "-o", str(data), "--",
                    "sh", "-c", loop, str(build.ombrel)],
                   env=environment, check=True, capture_output=True)
    report = subprocess.run(["perf", "report", "-i", str(data), "--stdio", "--comm", "ombrel",
                             "--percentage", "relative", "--children", "--sort", "symbol",
                             "-g", "none"], capture_output=True, text=True, check=True).stdout
    # perf lists a shared library's function once per process that mapped it: the rows of one
    # name are the samples of different starts, and add up.
    shares: dict[str, float] = {}
    for line in report.splitlines():
        match = _LINE.match(line)
        if match:
            symbol = re.split(r"\s{2,}", match.group(3).strip())[0]
            shares[symbol] = shares.get(symbol, 0.0) + float(match.group(1))
    return [(names.split("|")[0], meaning, max(shares.get(name, 0.0) for name in names.split("|")))
            for names, meaning in FUNCTIONS]

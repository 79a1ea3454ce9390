"""The notes under the tables: how the figures are taken, and, for each missed target, what the
measurements say stands in the way."""

from __future__ import annotations

from .helpwindow import SETTINGS
from .results import (HELP_PSS_SHARE_TARGET, HELP_PSS_TARGET_PLATFORM, IDLE_CPU_TARGET_PERCENT,
                      MAX_LATENESS_TARGET_MS, MEDIAN_LATENESS_TARGET_MS, RATIO_TARGET, Results)
from . import profile
from .stats import ratio, summarize

METHOD = """## How the figures are taken

- Start-up: the benchmark reads CLOCK_MONOTONIC just before spawning the program; with
  `OMBREL_BENCH_STARTUP=1` the program prints the same clock at the first paint of the splash
  and of the main window (the splash is dismissed as soon as it is painted) and quits. COM1 is a
  simulated unit's pseudo-terminal. One unmeasured start of each program comes first.
- Memory: `VmRSS`, 1 s after the main window's first paint.
- The help window (section 5): opened with Help > Contents through the test hook, in a fresh
  program for every run, the engine's defaults and ombrel's settings taking turns. "Engine
  defaults" is the same build with `OMBREL_HELP_ENGINE_DEFAULTS=1`, which only a build with the
  test hooks honours: none of ombrel's switches, the engine's default profile, Qt Quick on
  OpenGL and the shared OpenGL context created, as the engine expects them. Figures are taken
  2 s after the caption shows the page's title, against the same program just before the first
  opening: `VmRSS` of ombrel, and the `Pss` of `/proc/PID/smaps_rollup` summed over ombrel and
  every process below it (the help window's own program, `ombrel-help`, and the engine's
  helpers). Then the window is closed (`close frmBrowser` through the hook), the PSS still held
  and ombrel's own private memory (`Private_Clean` + `Private_Dirty` of its
  `/proc/PID/smaps_rollup`, which unlike PSS does not change with what other processes map) are
  taken 1 s later, and the second opening is measured the same way, against the same base. PSS shares a page among every process that maps it, so
  a run during which another program (outside ombrel's processes and the X server it draws on)
  mapped the engine's library or an OpenGL driver that ombrel's processes map is repeated.
- Idle cost: CPU time is the sum of the threads' run time (`/proc/PID/task/*/schedstat`);
  wake-ups are the threads' voluntary context switches; timer wake-ups are the user-interface
  thread's returns from `poll`/`ppoll` with nothing ready, seen by `bench/probe/WakeProbe.cpp`
  (preloaded; it notes each return in memory and writes them out at exit).
- Pacing: each byte's time is when `ombrel-unit` read it from its end of the line (`--log`), so
  it includes the pseudo-terminal and the unit's own wake-up. The schedule counts from the
  click, taken as the moment ombrel's user-interface thread woke for the test hook's click
  command; the click runs on the event loop's next pass, so lateness errs some 0.2 ms on the
  late side. A timer tick is that thread's first wake-up at or after the tick's due time. The
  speed ticks only read, so they put nothing on the line: their row is the ticks. "Other core
  busy" is one busy loop (a Python process) that the benchmark starts before and ends after the
  three sessions.
"""

# How late Qt's whole-millisecond waits can make a tick, and how much earlier than the click the
# click moment lies (see lateness.click_moment).
QT_ROUNDING_MS = 1.0
CLICK_BIAS_MS = 0.3

# Mapped files by what they are there for, to explain the memory figure.
NETWORK_GROUP = "QtNetwork and what it brings (Kerberos, libproxy, resolver)"
MAPPING_GROUPS = [
    ("Qt's own libraries (code and data touched)", ("libQt6Core", "libQt6Gui", "libQt6Widgets",
                                                    "libQt6DBus", "libqoffscreen", "libqxcb",
                                                    "libQt6XcbQpa")),
    ("text: FreeType, HarfBuzz, fontconfig and the font files",
     ("libfreetype", "libharfbuzz", "libfontconfig", "/fonts/", "fontconfig/", "libexpat",
      "libgraphite", "libbrotli")),
    (NETWORK_GROUP,
     ("libQt6Network", "libkrb5", "libgssapi", "libk5crypto", "libkeyutils", "libcom_err",
      "libproxy", "libresolv")),
    ("QtSerialPort and libudev", ("libQt6SerialPort", "libudev")),
    ("pictures: QtSvg, image format and icon plug-ins, libjpeg, libpng",
     ("libQt6Svg", "imageformats", "iconengines", "libjpeg", "libpng")),
    ("heap and anonymous memory", ("[heap]", "[anon]")),
    ("the program itself", ("/ombrel",)),
]


def _group(name: str) -> str:
    for label, fragments in MAPPING_GROUPS:
        if any(fragment in name for fragment in fragments):
            return label
    return "everything else (C and C++ runtime, stack, other libraries)"


def _startup_notes(results: Results) -> list[str]:
    notes = []
    for platform, times in results.startup.items():
        ombrel = times.summary("ombrel", "main-painted")
        floor = times.summary("floor", "main-painted")
        label = times.summary("floor+label", "main-painted")
        main = ratio(ombrel, floor)
        if main <= RATIO_TARGET:
            continue
        notes.append(
            f"- Start-up, {platform}: {main:.2f}x the floor. Until the application object "
            f"exists (loading and linking the libraries, QApplication): ombrel "
            f"{times.summary('ombrel', 'process-started').median:.1f} ms, floor "
            f"{times.summary('floor', 'process-started').median:.1f} ms. From there to the "
            f"first paint: ombrel "
            f"{times.phase('ombrel', 'process-started', 'splash-painted').median:.1f} ms to the "
            f"splash (building the main window hidden, then the splash, opening COM1, painting) "
            f"and {times.phase('ombrel', 'splash-painted', 'main-painted').median:.1f} ms more to "
            f"the main window; the floor "
            f"{times.phase('floor', 'process-started', 'main-painted').median:.1f} ms. The floor "
            f"paints no text: one text label (finding and loading a font) changes its time by "
            f"{label.median - floor.median:+.1f} ms, and ombrel is {ratio(ombrel, label):.2f}x "
            "that.")
    if notes and results.profile:
        cpu = summarize(next(iter(results.startup.values())).marks["ombrel"]["cpu_ms"]).median
        notes.append(f"- Where ombrel's start-up CPU time goes, roughly (perf, offscreen, call "
                     f"stacks of {profile.RUNS} starts, not all of which perf can unwind; "
                     f"~{cpu:.0f} ms of CPU a start; rows include what they call, so they "
                     "overlap):")
        notes.append("")
        notes += ["  | Function | What it is | share | ≈ ms a start |", "  |---|---|---|---|"]
        notes += [f"  | `{symbol}` | {meaning} | {share:.1f} % | {share * cpu / 100:.1f} |"
                  for symbol, meaning, share in results.profile]
        notes.append("")
    elif notes:
        notes.append(f"- No profile of the start-up: {results.profile_skipped}.")
    return notes


def _memory_notes(results: Results) -> list[str]:
    notes = []
    for platform, m in results.memory.items():
        r = ratio(m.summary("ombrel_rss_kib"), m.summary("floor_rss_kib"))
        if r <= RATIO_TARGET or not m.ombrel_mappings:
            continue
        extra: dict[str, int] = {}
        for name in set(m.ombrel_mappings) | set(m.floor_mappings):
            group = _group(name)
            extra[group] = (extra.get(group, 0) + m.ombrel_mappings.get(name, 0)
                            - m.floor_mappings.get(name, 0))
        total = sum(extra.values())
        parts = "; ".join(f"{label} {kib / 1024:+.1f}"
                          for label, kib in sorted(extra.items(), key=lambda item: -item[1])
                          if abs(kib) >= 64)
        label = ratio(m.summary("ombrel_rss_kib"), m.summary("label_floor_rss_kib"))
        note = (f"- Memory, {platform}: {r:.2f}x the floor, {total / 1024:+.1f} MiB resident "
                f"({label:.2f}x the floor with one text label). By mapping (MiB, one run of "
                f"each): {parts}.")
        network = extra.get(NETWORK_GROUP, 0)
        if network > 0:
            without = m.summary("ombrel_rss_kib").median - network
            note += (f" QtNetwork is there for the test hook the benchmark drives the program "
                     f"through; the program built without the hook (`OMBREL_TEST_HOOKS=OFF`, as "
                     f"packaged) does not load it: {without / 1024:.1f} MiB, "
                     f"{without / m.summary('floor_rss_kib').median:.2f}x the floor.")
        notes.append(note)
    return notes


def _idle_notes(results: Results) -> list[str]:
    idle = results.idle
    timers = idle.summary("timer_wakeups_per_s", "ombrel")
    cpu = idle.summary("cpu_percent", "ombrel")
    if timers.count == 0 or (timers.high == 0 and cpu.high < IDLE_CPU_TARGET_PERCENT):
        return []
    spacing = summarize(idle.timer_spacing_ms.get("ombrel", []))
    note = (f"- Idle: {timers.median:.1f} timer wake-ups a second on the user-interface thread, "
            f"{spacing.median:.0f} ms apart (median), and {cpu.median:.3f} % of a core.")
    if spacing.count and abs(spacing.median - 500) < 25:
        note += (" 500 ms is half of Qt's cursor flash time (1000 ms): it is the text caret "
                 "blinking in the focused text box (the main window puts the focus in `CalbNo`); "
                 "each blink repaints the box. None of the program's four timers runs.")
    return [note]


def _pacing_notes(results: Results) -> list[str]:
    notes = []
    for machine, figures in results.pacing.items():
        limit = MAX_LATENESS_TARGET_MS[machine]
        for exchange, late in figures.by_exchange.items():
            line, ticks = summarize(late.line_ms), summarize(late.tick_ms)
            held = line if line.count else ticks
            if held.median <= MEDIAN_LATENESS_TARGET_MS and held.high <= limit:
                continue
            note = f"- Pacing, {exchange}, {machine}: "
            if line.count:
                note += f"on the line median {line.median:.2f} ms, max {line.high:.2f} ms; "
            note += (f"the program's timer ticks median {ticks.median:.2f} ms, "
                     f"max {ticks.high:.2f} ms")
            floor = figures.floor_by_period.get(figures.period_ms[exchange])
            bare = summarize(floor.tick_ms) if floor else summarize([])
            if bare.count:
                note += (f"; the floor's bare {figures.period_ms[exchange]} ms timer median "
                         f"{bare.median:.2f} ms, max {bare.high:.2f} ms")
            if ticks.high <= limit and ticks.median <= MEDIAN_LATENESS_TARGET_MS:
                note += (". The ticks were in time: the rest came after the program wrote (its "
                         "next event-loop pass, the pseudo-terminal, the unit's own wake-up).")
            elif bare.count and ticks.median <= bare.median + QT_ROUNDING_MS + CLICK_BIAS_MS:
                note += (". The ticks are within Qt's millisecond (and the click moment's 0.2 ms) "
                         "of the floor's bare timer: the lateness is Qt's whole-millisecond waits, "
                         "which fall the same way for every tick of a session, and the kernel's "
                         "slack (see the pacing floor above), not the program's handlers, which "
                         "only run after the wake-up.")
            elif bare.count:
                note += (f". The ticks came {ticks.median - bare.median:.2f} ms later than the "
                         "floor's bare timer, more than Qt's millisecond and the click moment "
                         "explain")
                note += ("; with the other core busy, the rest is most likely the event loop "
                         "waiting for the processor." if machine != "idle" else ".")
            else:
                note += ". The ticks themselves came late."
            notes.append(note)
    return notes


def _pacing_floor_note(results: Results) -> list[str]:
    """Why the ticks are late at all, from the floor's bare timers."""
    per_machine = []
    for machine, figures in results.pacing.items():
        bare = [f"{period} ms: {summarize(late.tick_ms).median:.2f} ms"
                for period, late in sorted(figures.floor_by_period.items()) if late.tick_ms]
        if bare:
            per_machine.append(f"{machine}, " + ", ".join(bare))
    if not per_machine:
        return []
    listed = "; ".join(per_machine)
    return ["## What the pacing floor shows", "",
            f"A bare precise timer in the minimal program is late too (median, {listed}). Qt "
            "keeps precise timers to millisecond accuracy on Linux (its waits are whole "
            "milliseconds, so a tick comes up to 1 ms after its time), Linux lets a `poll()` wait "
            "of an ordinary process end up to 0.1 % of its length late (0.2 ms at 200 ms, 1 ms at "
            "1000 ms when nothing else woke the loop meanwhile), and waking takes a little more. "
            "Where something else wakes the loop at a steady distance before each tick (the "
            "unit's speed byte also comes once a second), the rounding is the same for every "
            "tick of a session, so the speed ticks' median moves by up to 1 ms from one run to "
            "the next. On Qt's timers the program's ticks cannot beat that floor; the bytes then "
            "take the event loop's next pass, the pseudo-terminal and the unit's own wake-up to "
            "reach the unit's log.", ""]


HELP_SETTINGS = """## The help window's switches and settings, and why

The window shows one local page of text and, on request, the support site. What it changes
from the engine's defaults (`help/EngineSettings.cpp`), each for a measured reason:

- **Software drawing, no OpenGL driver.** With its defaults the engine asks the X11 platform
  whether it has OpenGL, which loads the OpenGL driver; Qt Quick, through which the view shows
  the engine's frames, then draws with OpenGL and the engine shares its context. On a display
  without a GPU that driver is Mesa's software renderer with LLVM. The window now sets Qt
  Quick's graphics API to software, tells the X11 platform there is no OpenGL
  (`QT_XCB_GL_INTEGRATION=none`, unless the user set it), leaves the shared context the engine
  expects uncreated, and passes `--disable-gpu`, so Chromium composites in software. This is
  where the saving comes from: under Xvfb the OpenGL group in the table above, and the part of
  ombrel's added resident memory the two columns differ by. Offscreen there is no OpenGL to
  begin with, and the two columns are alike. A page of text needs no GPU; on a desktop with
  one, the window draws the same way.
- **`--enable-low-end-device-mode`**: Chromium's settings for machines with little memory
  (smaller renderer caches, a JavaScript heap that favours size). About 2–3 MiB less in the
  renderer in trials during development; the page looks the same.
- **`--renderer-process-limit=1`** and **`--disable-features=BackForwardCache`**: nothing to
  measure on the help page, which needs one renderer anyway; they keep the support site from
  adding renderers where one can serve, and a page the window has left from staying alive in
  memory for Back (Back loads it again).
- **The profile**: the window's pages use an off-the-record profile of their own with an HTTP
  cache in memory, no persistent cookies and no spell-checking. Qt 6's default profile is off
  the record too, so this changes no figure here; it keeps the window from ever writing a cache
  or cookies to disk if the engine's default changes.
- **Left as they are, and why**: the sandbox stays on (the program turns it off only as root,
  where Chromium refuses to start with it). `--single-process` drops the sandbox; in a trial it
  still added 119 MiB of PSS under Xvfb. `--no-zygote` works only without the sandbox (about
  10 MiB less in a trial, as root). `--in-process-gpu` and the network service in process are
  already how Qt WebEngine runs Chromium (no GPU or network process in either column), so they
  would change nothing. `--js-flags=--lite-mode` saved some 2 MiB and makes the support site's
  scripts slower.
"""


def _help_notes(results: Results) -> list[str]:
    notes = []
    defaults, ours = SETTINGS
    for platform, h in results.help.items():
        if ours not in h.first or defaults not in h.first:
            continue  # no clean run: the table says so
        a, b = h.first[defaults], h.first[ours]
        pss_a, pss_b = a.summary("pss_added_kib"), b.summary("pss_added_kib")
        share = ratio(pss_b, pss_a)
        time_a, time_b = a.summary("open_ms"), b.summary("open_ms")
        if time_b.median > time_a.median:
            notes.append(f"- Help window, {platform}: the first opening took "
                         f"{time_b.median:.0f} ms to the page's title with ombrel's settings, "
                         f"{time_a.median:.0f} ms with the engine's defaults (spread "
                         f"{time_b.low:.0f}–{time_b.high:.0f} and "
                         f"{time_a.low:.0f}–{time_a.high:.0f} ms).")
        if platform != HELP_PSS_TARGET_PLATFORM or share <= HELP_PSS_SHARE_TARGET:
            continue
        library = h.pss_by_group.get(ours, {}).get(
            "the web engine's library (libQt6WebEngineCore)", 0)
        notes.append(
            f"- Help window, {platform}: with ombrel's settings the first opening adds "
            f"{pss_b.median / 1024:.1f} MiB of PSS, {share:.2f}x the engine's defaults "
            f"({pss_a.median / 1024:.1f} MiB); half would be {pss_a.median / 2048:.1f} MiB. Of "
            f"what is left, {library / 1024:.1f} MiB (one run) are pages of the engine's own "
            "library, libQt6WebEngineCore, mapped into ombrel, the zygote processes and the "
            "renderer; the defaults map them as well, so the saving can only come from "
            "everything else, and what made most of that (OpenGL) is gone. The library is a "
            "124 MB file, and Linux maps 64 KiB of a file around each page a process first "
            "touches (a trial that touched one byte in every MiB of the library mapped 64 KiB a "
            "touch, with or without `MADV_RANDOM`), so the scattered code Chromium runs at "
            "start-up brings most of the library in. Even without the sandbox, in one process "
            "(`--single-process`, not acceptable) a trial added 119 MiB.")
    return notes


def notes(results: Results) -> list[str]:
    missed = (_startup_notes(results) + _memory_notes(results) + _idle_notes(results)
              + _pacing_notes(results) + _help_notes(results))
    lines = METHOD.splitlines() + [""] + _pacing_floor_note(results)
    if results.help:
        lines += HELP_SETTINGS.splitlines() + [""]
    lines += ["## Where a target is missed, what the measurements say", ""]
    lines += missed or ["Every target is met."]
    return lines + [""]

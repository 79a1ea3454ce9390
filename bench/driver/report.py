"""The results as a markdown document: tables first, then what stands behind each missed target."""

from __future__ import annotations

from . import explain
from .helpwindow import SETTINGS
from .results import (HELP_PRIVATE_KEPT_MIB, HELP_PSS_SHARE_TARGET, HELP_PSS_TARGET_PLATFORM,
                      IDLE_CPU_TARGET_PERCENT, MAX_LATENESS_TARGET_MS, MEDIAN_LATENESS_TARGET_MS,
                      QUIET_MACHINE_CORES, RATIO_TARGET, Results)
from .stats import Summary, ratio, summarize


def _met(ok: bool) -> str:
    return "yes" if ok else "**no**"


def _mib(summary: Summary) -> Summary:
    return Summary(summary.median / 1024, summary.low / 1024, summary.high / 1024, summary.count)


def _table(header: list[str], rows: list[list[str]]) -> list[str]:
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return lines


_HEADER = ["Figure", "Platform", "ombrel", "floor", "ratio", "target", "met",
           "floor + one label", "ombrel ÷ that"]


def _against_floors(figure: str, platform: str, ombrel: Summary, floor: Summary,
                    label_floor: Summary, digits: int = 1) -> list[str]:
    """A row held to the target ratio against the floor, with the labelled floor beside it."""
    r = ratio(ombrel, floor)
    return [figure, platform, ombrel.text(digits), floor.text(digits), f"{r:.2f}x",
            f"≤ {RATIO_TARGET}x", _met(r <= RATIO_TARGET), label_floor.text(digits),
            f"{ratio(ombrel, label_floor):.2f}x"]


def _startup(results: Results) -> list[str]:
    rows = []
    for platform, times in results.startup.items():
        rows.append(_against_floors("main window's first paint (ms)", platform,
                                    times.summary("ombrel", "main-painted"),
                                    times.summary("floor", "main-painted"),
                                    times.summary("floor+label", "main-painted")))
        rows.append(["splash's first paint (ms)", platform,
                     times.summary("ombrel", "splash-painted").text()] + ["–"] * 6)
        cpu = {name: times.summary(name, "cpu_ms") for name in ("ombrel", "floor", "floor+label")}
        rows.append(["CPU time of the whole run (ms)", platform, cpu["ombrel"].text(),
                     cpu["floor"].text(), f"{ratio(cpu['ombrel'], cpu['floor']):.2f}x", "–", "–",
                     cpu["floor+label"].text(), f"{ratio(cpu['ombrel'], cpu['floor+label']):.2f}x"])
    return [f"## 1. Start-up, from spawning the process ({results.startup_runs} runs each, "
            "taking turns)", ""] + _table(_HEADER, rows)


def _memory(results: Results) -> list[str]:
    rows = []
    for platform, m in results.memory.items():
        rows.append(_against_floors("resident memory, main window idle (MiB)", platform,
                                    _mib(m.summary("ombrel_rss_kib")),
                                    _mib(m.summary("floor_rss_kib")),
                                    _mib(m.summary("label_floor_rss_kib"))))
        loaded = ", ".join(sorted(m.engine_libraries_at_idle)) or "none"
        rows.append(["web engine libraries mapped before the help window opens", platform, loaded,
                     "–", "–", "none", _met(not m.engine_libraries_at_idle), "–", "–"])
    return [f"## 2. Memory ({results.memory_runs} runs each, 1 s after the first paint)", ""] + \
        _table(_HEADER, rows)


def _help(results: Results) -> list[str]:
    if not results.help:
        return []
    defaults, ours = SETTINGS
    rows = []
    for platform, h in results.help.items():
        def row(figure: str, first: Summary, second: Summary, digits: int = 1,
                target: str = "–", met: str = "–") -> list[str]:
            return [figure, platform, first.text(digits), second.text(digits),
                    f"{ratio(second, first):.2f}x", target, met]

        def opening_rows(label: str, openings) -> None:
            a, b = openings[defaults], openings[ours]
            t_a, t_b = a.summary("open_ms"), b.summary("open_ms")
            # The targets are held on a real display (the first opening).
            held = label == "first" and platform == HELP_PSS_TARGET_PLATFORM
            rows.append(row(f"{label} opening: time to its page's title (ms)", t_a, t_b, 0,
                            "≤ 1.00x" if held else "–",
                            _met(t_b.median <= t_a.median) if held else "–"))
            rows.append(row(f"{label} opening: adds to ombrel's resident memory (MiB)",
                            _mib(a.summary("rss_added_kib")), _mib(b.summary("rss_added_kib"))))
            p_a, p_b = _mib(a.summary("pss_added_kib")), _mib(b.summary("pss_added_kib"))
            rows.append(row(f"{label} opening: adds, PSS of ombrel and the engine's processes "
                            "(MiB)", p_a, p_b, 1,
                            f"≤ {HELP_PSS_SHARE_TARGET:.2f}x" if held else "–",
                            _met(ratio(p_b, p_a) <= HELP_PSS_SHARE_TARGET) if held else "–"))
            rows.append([f"{label} opening: the engine's helper processes", platform,
                         a.summary("helper_processes").text(0),
                         b.summary("helper_processes").text(0), "–", "–", "–"])
            rows.append([f"{label} opening: OpenGL driver mapped into ombrel or the help program",
                         platform,
                         "yes" if any(a.opengl_mapped) else "no",
                         "yes" if any(b.opengl_mapped) else "no", "–", "–", "–"])

        if any(settings not in h.first for settings in SETTINGS):
            rows.append(["no run free of other programs sharing the engine's libraries", platform,
                         "–", "–", "–", "–", "**no**"])
            continue
        opening_rows("first", h.first)
        rows.append(row("closed again: PSS still held against before the first opening (MiB)",
                        _mib(h.kept(defaults)), _mib(h.kept(ours))))
        private = _mib(h.private_kept(ours))
        rows.append(row("closed again: ombrel's own private memory against before the first "
                        "opening (MiB)", _mib(h.private_kept(defaults)), private, 1,
                        f"≤ {HELP_PRIVATE_KEPT_MIB:.0f} MiB",
                        _met(private.median <= HELP_PRIVATE_KEPT_MIB)))
        still_mapped = {s: any(h.engine_mapped_after_close.get(s, [])) for s in SETTINGS}
        rows.append(["closed again: the web engine's library still mapped into ombrel", platform,
                     "yes" if still_mapped[defaults] else "no",
                     "yes" if still_mapped[ours] else "no", "–", "no",
                     _met(not still_mapped[ours])])
        opening_rows("second", h.second)
    runs = max((len(o.open_ms) for h in results.help.values() for o in h.first.values()),
               default=0)
    discarded = sum(h.discarded_runs for h in results.help.values())
    lines = [f"## 5. The help window: the engine's defaults and ombrel's settings ({runs} runs "
             "of each, taking turns, each in a fresh program)", ""]
    if discarded:
        lines += [f"{discarded} runs were repeated: another program had the web engine or an "
                  "OpenGL driver mapped meanwhile, which would have made ombrel's share of those "
                  "pages (PSS) look smaller.", ""]
    lines += _table(["Figure", "Platform", defaults, ours, "ombrel's ÷ defaults", "target",
                     "met"], rows)
    groups = []
    for platform, h in results.help.items():
        for settings, by_group in h.pss_by_group.items():
            groups.append([platform, settings] + [f"{kib / 1024:.1f}" for kib in
                                                  by_group.values()] +
                          [f"{sum(by_group.values()) / 1024:.1f}"])
    if groups:
        names = list(next(iter(next(iter(results.help.values())).pss_by_group.values())))
        lines += ["", "Where the first opening's added PSS goes (MiB, one run of each; ombrel and "
                  "the engine's processes together):", ""]
        lines += _table(["Platform", "settings"] + names + ["total"], groups)
    return lines


def _idle(results: Results) -> list[str]:
    idle = results.idle
    rows = []
    for name, label in (("ombrel", "ombrel, main window idle"), ("floor", "floor, window idle"),
                        ("ombrel speed ticks", "ombrel, speed ticks (Get Speed)")):
        if name not in idle.cpu_percent:
            continue
        cpu = idle.summary("cpu_percent", name)
        timers = idle.summary("timer_wakeups_per_s", name)
        if name == "ombrel":
            target = f"CPU < {IDLE_CPU_TARGET_PERCENT} %, no timer"
            met = _met(cpu.median < IDLE_CPU_TARGET_PERCENT and cpu.high < IDLE_CPU_TARGET_PERCENT
                       and timers.high == 0)
        else:
            target = met = "–"
        wakeups = idle.summary("wakeups_per_s", name)
        rows.append([label, str(cpu.count), cpu.text(3), wakeups.text(1), timers.text(1), target,
                     met])
    return ["## 3. Idle cost (offscreen; 10 s windows)", ""] + _table(
        ["State", "windows", "CPU, % of one core", "wake-ups/s (all threads)",
         "timer wake-ups/s (UI thread)", "target", "met"], rows)


def _median_max(values: list[float]) -> str:
    s = summarize(values)
    return f"{s.median:.2f} / {s.high:.2f}" if s.count else "–"


def _pacing(results: Results) -> list[str]:
    rows = []
    for machine, figures in results.pacing.items():
        limit = MAX_LATENESS_TARGET_MS[machine]
        for exchange, late in figures.by_exchange.items():
            # The speed ticks put nothing on the line: their ticks are what is held to the target.
            held = summarize(late.line_ms or late.tick_ms)
            drift = summarize(late.drift_ms)
            ok = (held.median <= MEDIAN_LATENESS_TARGET_MS and held.high <= limit
                  and late.ticks_not_seen == 0
                  and all(abs(d) <= MEDIAN_LATENESS_TARGET_MS for d in late.drift_ms))
            ticks = _median_max(late.tick_ms)
            if late.ticks_not_seen:
                ticks += f" ({late.ticks_not_seen} not seen)"
            period = figures.period_ms[exchange]
            floor = figures.floor_by_period.get(period)
            rows.append([exchange, machine, str(held.count),
                         _median_max(late.line_ms) if late.line_ms else "– (reads only)", ticks,
                         f"{drift.median:+.2f}" if drift.count else "–",
                         f"{period} ms: " + (_median_max(floor.tick_ms) if floor else "–"),
                         f"≤ {MEDIAN_LATENESS_TARGET_MS:g} / ≤ {limit:g}", _met(ok)])
    incidents = [f"- {machine}: {incident}" for machine, figures in results.pacing.items()
                 for incident in figures.incidents]
    if incidents:
        incidents = ["", "Exchanges that did not go as they should (left out of the figures "
                     "where their bytes could not be matched):", ""] + incidents
    return ["## 4. Pacing (offscreen; lateness in ms against the schedule, counted from the "
            "click)", ""] + _table(
        ["Exchange", "machine", "bytes or ticks", "on the line: median / max",
         "timer ticks: median / max", "drift: last quarter − first",
         "floor: bare precise timer, median / max", "target median / max", "met"],
        rows) + incidents


def render(results: Results) -> str:
    lines = [
        "# ombrel benchmark results", "",
        f"- Date: {results.date}",
        f"- Machine: {results.machine}",
        f"- Build: {results.build}",
        f"- Load average (1, 5, 15 min) before / after: {results.load_before} / "
        f"{results.load_after}; other work kept {results.busy_before:.2f} / "
        f"{results.busy_after:.2f} cores busy just before / after; the run took "
        f"{results.duration_s / 60:.1f} min",
        "- Figures: median (lowest–highest). The floor is `bench/floor/main.cpp`, one empty "
        "`QMainWindow` built with the same flags; \"floor + one label\" is the same program "
        "with one text label in its window, which shows what showing any text costs. "
        "Platforms: `offscreen` is "
        "`QT_QPA_PLATFORM=offscreen`; `Xvfb` is the xcb platform on a virtual X server at 96 dpi.",
        "",
    ]
    if max(results.busy_before, results.busy_after) > QUIET_MACHINE_CORES:
        lines += ["**The machine was not quiet**: other work kept it busy around the run, so these "
                  "figures are worse than the program's own. Run again on a quiet machine.", ""]
    for section in (_startup, _memory, _idle, _pacing, _help):
        lines += section(results) + [""]
    lines += explain.notes(results)
    return "\n".join(lines).rstrip() + "\n"

"""The results as a markdown document: tables first, then what stands behind each missed target."""

from __future__ import annotations

from . import explain
from .results import (IDLE_CPU_TARGET_PERCENT, MAX_LATENESS_TARGET_MS,
                      MEDIAN_LATENESS_TARGET_MS, RATIO_TARGET, Results)
from .stats import Summary, ratio, summarize


def _met(ok: bool) -> str:
    return "yes" if ok else "**no**"


def _mib(summary: Summary) -> Summary:
    return Summary(summary.median / 1024, summary.low / 1024, summary.high / 1024, summary.count)


def _table(header: list[str], rows: list[list[str]]) -> list[str]:
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return lines


def _startup(results: Results) -> list[str]:
    rows = []
    for platform, times in results.startup.items():
        ombrel, floor = times.summary("ombrel", "main-painted"), times.summary("floor", "main-painted")
        r = ratio(ombrel, floor)
        rows.append(["main window's first paint (ms)", platform, ombrel.text(), floor.text(),
                     f"{r:.2f}x", f"≤ {RATIO_TARGET}x", _met(r <= RATIO_TARGET)])
        rows.append(["splash's first paint (ms)", platform,
                     times.summary("ombrel", "splash-painted").text(), "–", "–", "–", "–"])
        cpu_o, cpu_f = times.summary("ombrel", "cpu_ms"), times.summary("floor", "cpu_ms")
        rows.append(["CPU time of the whole run (ms)", platform, cpu_o.text(), cpu_f.text(),
                     f"{ratio(cpu_o, cpu_f):.2f}x", "–", "–"])
    return [f"## 1. Start-up, from spawning the process ({results.startup_runs} runs each, "
            "taking turns)", ""] + _table(
        ["Figure", "Platform", "ombrel", "floor", "ratio", "target", "met"], rows)


def _memory(results: Results) -> list[str]:
    rows = []
    for platform, m in results.memory.items():
        ombrel, floor = _mib(m.summary("ombrel_rss_kib")), _mib(m.summary("floor_rss_kib"))
        r = ratio(ombrel, floor)
        rows.append(["resident memory, main window idle (MiB)", platform, ombrel.text(),
                     floor.text(), f"{r:.2f}x", f"≤ {RATIO_TARGET}x", _met(r <= RATIO_TARGET)])
        pss_o, pss_f = _mib(m.summary("ombrel_pss_kib")), _mib(m.summary("floor_pss_kib"))
        rows.append(["proportional memory (PSS), main window idle (MiB)", platform, pss_o.text(),
                     pss_f.text(), f"{ratio(pss_o, pss_f):.2f}x", "–", "–"])
        loaded = ", ".join(sorted(m.engine_libraries_at_idle)) or "none"
        rows.append(["web engine libraries mapped before the help window opens", platform, loaded,
                     "–", "–", "none", _met(not m.engine_libraries_at_idle)])
        if m.help_main_rss_added_kib:
            engine = all(m.engine_loaded_with_help)
            rows.append(["help window, first opening: time to its page's title (ms)", platform,
                         m.summary("help_open_ms").text(0), "–", "–", "–", "–"])
            rows.append(["help window adds to ombrel's resident memory (MiB)", platform,
                         _mib(m.summary("help_main_rss_added_kib")).text(), "–", "–", "–", "–"])
            rows.append([f"help window adds, ombrel and the engine's "
                         f"{m.summary('help_processes').median:.0f} helper processes, PSS (MiB)",
                         platform, _mib(m.summary("help_total_pss_added_kib")).text(), "–", "–",
                         "–", "–"])
            rows.append(["web engine loaded once the help window is open", platform,
                         "yes" if engine else "no", "–", "–", "yes", _met(engine)])
    return [f"## 2. Memory ({results.memory_runs} runs each, 1 s after the first paint)", ""] + \
        _table(["Figure", "Platform", "ombrel", "floor", "ratio", "target", "met"], rows)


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
        rows.append([label, str(cpu.count), cpu.text(3), idle.summary("wakeups_per_s", name).text(1),
                     timers.text(1), target, met])
    return ["## 3. Idle cost (offscreen; 10 s windows)", ""] + _table(
        ["State", "windows", "CPU, % of one core", "wake-ups/s (all threads)",
         "timer wake-ups/s (UI thread)", "target", "met"], rows)


def _pacing(results: Results) -> list[str]:
    rows = []
    for machine, figures in results.pacing.items():
        limit = MAX_LATENESS_TARGET_MS[machine]
        for exchange, late in figures.by_exchange.items():
            measured = late.line_ms or late.tick_ms
            s = summarize(measured)
            drift = summarize(late.drift_ms)
            ok = (s.median <= MEDIAN_LATENESS_TARGET_MS and s.high <= limit
                  and late.ticks_not_seen == 0
                  and all(abs(d) <= MEDIAN_LATENESS_TARGET_MS for d in late.drift_ms))
            line = f"{s.median:.2f} / {s.high:.2f}" if late.line_ms else "– (reads only)"
            ticks = summarize(late.tick_ms)
            tick_text = f"{ticks.median:.2f} / {ticks.high:.2f}" if ticks.count else "–"
            if late.ticks_not_seen:
                tick_text += f" ({late.ticks_not_seen} not seen)"
            rows.append([exchange, machine, str(len(late.line_ms) or len(late.tick_ms)), line,
                         tick_text, f"{drift.median:+.2f}" if drift.count else "–",
                         f"≤ {MEDIAN_LATENESS_TARGET_MS:g} / ≤ {limit:g}", _met(ok)])
    return ["## 4. Pacing (offscreen; lateness in ms against the schedule, counted from the "
            "click)", ""] + _table(
        ["Exchange", "machine", "bytes or ticks", "on the line: median / max",
         "timer ticks: median / max", "drift: last quarter − first", "target median / max",
         "met"], rows)


def render(results: Results) -> str:
    lines = [
        "# ombrel benchmark results", "",
        f"- Date: {results.date}",
        f"- Machine: {results.machine}",
        f"- Build: {results.build}",
        f"- Load average (1, 5, 15 min) before / after: {results.load_before} / "
        f"{results.load_after}; the run took {results.duration_s / 60:.1f} min",
        "- Figures: median (lowest–highest). The floor is `bench/floor/main.cpp`, one empty "
        "`QMainWindow` built with the same flags. Platforms: `offscreen` is "
        "`QT_QPA_PLATFORM=offscreen`; `Xvfb` is the xcb platform on a virtual X server at 96 dpi.",
        "",
    ]
    for section in (_startup, _memory, _idle, _pacing):
        lines += section(results) + [""]
    lines += explain.notes(results)
    return "\n".join(lines).rstrip() + "\n"

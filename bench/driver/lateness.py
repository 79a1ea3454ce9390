"""Lateness against a schedule: of the bytes on the line (the unit's log) and of the program's
timer ticks (the wake-up probe)."""

from __future__ import annotations

import statistics
from dataclasses import dataclass, field

from .schedules import Schedule
from .unitlog import LineByte
from .wakes import Wake

# How much earlier than the click moment a byte may be and still count as its own (the moment
# comes before the click; this only covers the clock readings' own jitter).
ANCHOR_SLACK_MS = 1.0
# A timer tick is looked for from its due time to this long after it.
TICK_SEARCH_MS = 150.0
# Exchanges shorter than this are too short to drift.
DRIFT_MIN_STEPS = 20


@dataclass
class Lateness:
    line_ms: list[float] = field(default_factory=list)
    tick_ms: list[float] = field(default_factory=list)
    ticks_not_seen: int = 0
    # Per long exchange: how much later its end runs than its start (see drift_ms()).
    drift_ms: list[float] = field(default_factory=list)

    def extend(self, other: "Lateness") -> None:
        self.line_ms += other.line_ms
        self.tick_ms += other.tick_ms
        self.ticks_not_seen += other.ticks_not_seen
        self.drift_ms += other.drift_ms


def click_moment(main_wakes: list[Wake], sent_ms: float, answered_ms: float) -> float:
    """When the program took the hook's click command: its user-interface thread's first wake-up
    for a ready descriptor after the command was sent. The click itself follows on the next pass
    of the event loop, some 0.2 ms later, so lateness counted from here errs on the late side.
    The answer's arrival is no good stand-in: the benchmark may be scheduled late to read it."""
    for wake in main_wakes:
        if sent_ms <= wake.ms <= answered_ms and not wake.timed_out:
            return wake.ms
    return answered_ms


def line_lateness(line: list[LineByte], click_ms: float, schedule: Schedule) -> list[float]:
    """The PC's bytes from the click on, matched in order to the schedule's; ValueError when
    they are not the schedule's bytes."""
    sent = [b for b in line if b.ms >= click_ms - ANCHOR_SLACK_MS][:len(schedule.byte_offsets_ms)]
    values = [b.value for b in sent]
    expected = [v if e is None else e for v, e in zip(values, schedule.byte_values)]
    if values != expected or len(values) != len(schedule.byte_values):
        raise ValueError(f"{schedule.name}: the PC sent {values}, not {schedule.byte_values}")
    return [b.ms - (click_ms + offset) for b, offset in zip(sent, schedule.byte_offsets_ms)]


def tick_lateness(wakes_ms: list[float], click_ms: float,
                  schedule: Schedule) -> tuple[list[float], int]:
    """Each tick matched to the user-interface thread's first wake-up at or after its due time;
    also how many ticks had none in reach.

    Whatever woke the event loop then (the timer running out, or a descriptor that became ready
    at about the same moment), that pass runs the tick, which is due. Earlier wake-ups are not
    the tick's: Qt never fires a precise timer early, and the click moment precedes the click.
    Other timers share the thread (Qt's text caret blinks every 500 ms), so a timer running out
    just before the due time is not taken for the tick."""
    found, missing = [], 0
    for offset in schedule.tick_offsets_ms:
        due = click_ms + offset
        candidates = [w for w in wakes_ms if due <= w <= due + TICK_SEARCH_MS]
        if candidates:
            found.append(candidates[0] - due)
        else:
            missing += 1
    return found, missing


def measure(line: list[LineByte] | None, main_wakes: list[Wake], click: tuple[float, float],
            schedule: Schedule) -> Lateness:
    """Lateness of one exchange, started by a click (sent, answered) of the benchmark."""
    click_ms = click_moment(main_wakes, *click)
    result = Lateness()
    if line is not None and schedule.byte_offsets_ms:
        result.line_ms = line_lateness(line, click_ms, schedule)
    result.tick_ms, result.ticks_not_seen = tick_lateness([w.ms for w in main_wakes], click_ms,
                                                          schedule)
    # Drift is a timer's business: the byte sent in the click itself does not count.
    timed = [late for late, offset in zip(result.line_ms, schedule.byte_offsets_ms) if offset > 0]
    drift = drift_ms(timed if timed else result.tick_ms)
    if drift is not None:
        result.drift_ms.append(drift)
    return result


def drift_ms(lateness: list[float]) -> float | None:
    """How much later the last quarter of a long exchange runs than its first quarter, in
    medians, so that one late byte is not taken for a trend. None for short exchanges."""
    if len(lateness) < DRIFT_MIN_STEPS:
        return None
    quarter = len(lateness) // 4
    return statistics.median(lateness[-quarter:]) - statistics.median(lateness[:quarter])

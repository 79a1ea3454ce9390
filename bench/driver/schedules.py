"""When ombrel's bytes are due on the line, and its timers due to tick, counted from the click
that starts each exchange. A timer's first tick comes one period after it starts."""

from __future__ import annotations

from dataclasses import dataclass

POLL, READ_PARAMETERS, WRITE_PARAMETERS = 49, 82, 87
# The settings the benchmark uploads, in wire order. Position 2 is the re-lock check box, which
# the test hook cannot set: the upload sends whatever it holds.
UPLOAD_FIELDS = ["Form1.CalbNo", "Form1.LockDelay", None, "Form1.Alarm1", "Form1.Alarm2",
                 "Form1.LockSpeed"]
UPLOAD_SETTINGS = [120, 5, None, 70, 85, 15]


@dataclass(frozen=True)
class Schedule:
    name: str
    byte_offsets_ms: list[float]  # each byte the PC sends
    byte_values: list[int | None]  # None: whatever the window holds
    tick_offsets_ms: list[float]  # each tick of the exchange's timer, sending or not
    period_ms: int  # the timer's interval


def bare_timer(period_ms: int, seconds: int) -> Schedule:
    """A periodic timer that does nothing, from its start."""
    ticks = seconds * 1000 // period_ms
    return Schedule(f"bare {period_ms} ms timer", [], [],
                    [float(period_ms * k) for k in range(1, ticks + 1)], period_ms)


def give_up_setup() -> Schedule:
    """Set Up Remote with a unit that never answers: a poll at 200 ms and then every 400 ms,
    a read tick between, until the 50th poll at 19,800 ms."""
    polls = 50
    return Schedule("set-up that gives up (50 polls)",
                    [200.0 + 400 * k for k in range(polls)], [POLL] * polls,
                    [200.0 * k for k in range(1, 2 * polls)], 200)


def download() -> Schedule:
    """Get Parameters: 'R' at the click, a setting read every 200 ms, each but the last
    acknowledged with a poll."""
    return Schedule("download", [0.0] + [200.0 * k for k in range(1, 6)],
                    [READ_PARAMETERS] + [POLL] * 5, [200.0 * k for k in range(1, 7)], 200)


def upload() -> Schedule:
    """Send Parameters: 'W' at the click, then a setting every 125 ms."""
    return Schedule("upload", [0.0] + [125.0 * k for k in range(1, 7)],
                    [WRITE_PARAMETERS] + UPLOAD_SETTINGS, [125.0 * k for k in range(1, 7)], 125)


def speed_ticks(seconds: int) -> Schedule:
    """Get Speed: a tick every second; the ticks only read, so nothing goes on the line."""
    return Schedule(f"{seconds} s of speed ticks", [], [],
                    [1000.0 * k for k in range(1, seconds + 1)], 1000)

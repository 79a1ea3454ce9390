"""The simulated unit's byte log: one JSON object a line (see ombrel-unit --help)."""

from __future__ import annotations

import json
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class LineByte:
    ms: float  # when the unit read it, on the monotonic clock
    value: int


def bytes_from_pc(log: Path) -> list[LineByte]:
    found = []
    for line in log.read_text().splitlines():
        entry = json.loads(line)
        if entry.get("dir") == "in":
            found.append(LineByte(entry["ms"], entry["value"]))
    return found

"""Summaries of repeated measurements: median and spread."""

from __future__ import annotations

import statistics
from dataclasses import dataclass


@dataclass(frozen=True)
class Summary:
    median: float
    low: float
    high: float
    count: int

    def text(self, digits: int = 1) -> str:
        """'12.3 (11.0–14.2)': the median, then the lowest and highest run."""
        if self.count == 0:
            return "–"
        if self.count == 1:
            return f"{self.median:.{digits}f}"
        return f"{self.median:.{digits}f} ({self.low:.{digits}f}–{self.high:.{digits}f})"


def summarize(values: list[float]) -> Summary:
    if not values:
        return Summary(float("nan"), float("nan"), float("nan"), 0)
    return Summary(statistics.median(values), min(values), max(values), len(values))


def ratio(numerator: Summary, denominator: Summary) -> float:
    if denominator.count == 0 or denominator.median == 0:
        return float("nan")
    return numerator.median / denominator.median

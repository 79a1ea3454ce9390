"""A bounded busy loop that keeps one core busy while it runs."""

from __future__ import annotations

import subprocess
import sys

_LOOP = "import time\nend = time.monotonic() + {seconds}\nwhile time.monotonic() < end:\n    pass\n"


class BusyCore:
    """Started and ended by the benchmark itself; it also ends on its own after its bound."""

    def __init__(self, bound_s: float):
        self._bound_s = bound_s
        self._process: subprocess.Popen | None = None

    def __enter__(self) -> "BusyCore":
        loop = _LOOP.format(seconds=self._bound_s)
        self._process = subprocess.Popen([sys.executable, "-c", loop])
        return self

    def __exit__(self, *exc) -> None:
        if self._process and self._process.poll() is None:
            self._process.terminate()
            self._process.wait()

"""A virtual X server for the figures taken on a real windowing system."""

from __future__ import annotations

import os
import shutil
import subprocess
from pathlib import Path

from .programs import wait_until


class VirtualDisplay:
    """Xvfb at 96 dpi on a free display number, for as long as the with-block runs."""

    def __init__(self):
        self.platform: dict[str, str] = {}
        self._process: subprocess.Popen | None = None

    @staticmethod
    def available() -> bool:
        return shutil.which("Xvfb") is not None

    def __enter__(self) -> "VirtualDisplay":
        number = next(n for n in range(140, 400) if not Path(f"/tmp/.X11-unix/X{n}").exists()
                      and not Path(f"/tmp/.X{n}-lock").exists())
        self._process = subprocess.Popen(
            ["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-dpi", "96",
             "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(lambda: Path(f"/tmp/.X11-unix/X{number}").exists(), 10):
            self.__exit__()
            raise RuntimeError("Xvfb did not start")
        self.platform = {"QT_QPA_PLATFORM": "xcb", "DISPLAY": f":{number}"}
        os.environ.pop("WAYLAND_DISPLAY", None)
        return self

    def __exit__(self, *exc) -> None:
        if self._process and self._process.poll() is None:
            self._process.terminate()
            self._process.wait()

"""A description of the machine and software the figures were taken on."""

from __future__ import annotations

import os
import platform
import subprocess
from pathlib import Path


def _first(path: str, prefix: str) -> str:
    for line in Path(path).read_text().splitlines():
        if line.startswith(prefix):
            return line.split(":", 1)[1].strip()
    return "unknown"


def _package_version(package: str) -> str:
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                            capture_output=True, text=True)
    return result.stdout.strip() or "unknown"


def describe() -> str:
    memory_gib = int(_first("/proc/meminfo", "MemTotal").split()[0]) / 1024 / 1024
    debian = Path("/etc/debian_version").read_text().strip() if Path(
        "/etc/debian_version").exists() else "unknown"
    return (f"{_first('/proc/cpuinfo', 'model name')}, {os.cpu_count()} cores, "
            f"{memory_gib:.1f} GiB; Debian {debian}, Linux {platform.release()}; "
            f"Qt {_package_version('libqt6core6')}")

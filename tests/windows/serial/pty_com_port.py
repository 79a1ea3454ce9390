#!/usr/bin/env python3
"""Runs a Windows test program under Wine with its COM port on a Linux pseudo-terminal, and
answers on the other end of the line.

    pty_com_port.py [--prefix DIR] [--com N] [--also-com M ...] [--dll-dir DIR ...]
                    -- program.exe [arguments]

The pseudo-terminal's slave becomes COM N (1 by default) of the Wine prefix through the
registry's HKLM\\Software\\Wine\\Ports key; each --also-com M maps another pseudo-terminal, held
open and silent, as COM M (Wine gives the machine's own serial devices the numbers left over) (Wine writes the prefix's dosdevices link from it at
its next start). Without --prefix a prefix is made for the run in a temporary folder and removed
afterwards; a given folder without a prefix in it is made one. --dll-dir folders go on WINEPATH,
where the program finds Qt's and the compiler's DLLs.

Before the program starts, the line is set the way no serial program wants it (1200 baud, 7 data
bits, even parity, two stop bits, RTS/CTS and XON/XOFF flow control, canonical input, echo,
output processing, CR/NL translation), so that every setting read back later was made by the
program.

The program asks with one byte at a time:
  'S'  the line's settings as the pseudo-terminal holds them, as one text line:
       "speed=9600 csize=8 parenb=0 parodd=0 cstopb=0 crtscts=0 ixon=0 ..." ending in a newline
  'E'  the next 256 bytes are echoed back once all have arrived
  'X'  the line goes away: the master side is closed, as when a cable is pulled. From then on
       the CPU time that the program and the prefix's wineserver use is measured for a few
       seconds; more than a little means a loop that polls a dead port without end.
  'H'  the next four bytes are a count N, the two after them a time T in milliseconds (most
       significant first): the line stops taking bytes for T ms, as a stalled adapter does (XOFF
       to the pseudo-terminal, its output flow control on meanwhile), and says "stalled\n" once
       it has stopped; what the program writes then waits in the driver. Then the line takes up
       to N bytes and answers "got K\n", K the bytes it took, once N have come or none for a
       second.
  'C'  the next byte is a count N: the line goes away as for 'X' as soon as N more bytes have
       arrived, so a program that writes slowly knows how many of its bytes reached the line.

A Linux pseudo-terminal holds 8 data bits without parity only (the kernel forces CS8 and clears
PARENB at every change). When the line cannot keep the 7E2 frame set before the start,
OMBREL_TEST_FRAME_8N_ONLY=1 tells the program so: it then asks for no other frame, whose data
bits and parity could not be read back, and whose odd-parity flag left without PARENB makes Wine
read the port's parity as no value at all and refuse every later setting.

Exit status: the program's, or 1 when the program's CPU time after the hang-up was too much, or
it did not end in time.
"""

import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time

# After the hang-up: CPU seconds the program and wineserver may use over MEASURE seconds.
MEASURE = 2.0
SETTLE = 0.5
CPU_LIMIT = 0.3
# The whole run, Wine's start included.
RUN_TIMEOUT = 180

SPEEDS = {
    getattr(termios, "B%d" % rate): rate
    for rate in (50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200,
                 38400, 57600, 115200, 230400)
    if hasattr(termios, "B%d" % rate)
}
CSIZES = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}


def log(text):
    print("pty_com_port: " + text, file=sys.stderr, flush=True)


def wine_env(prefix, dll_dirs):
    env = dict(os.environ)
    env["WINEPREFIX"] = prefix
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")  # no Mono or Gecko prompts
    if dll_dirs:
        paths = [subprocess.run(["winepath", "-w", d], env=env, capture_output=True,
                                text=True).stdout.strip() or d for d in dll_dirs]
        env["WINEPATH"] = ";".join(paths + [env.get("WINEPATH", "")]).rstrip(";")
    return env


def unwelcome_settings(fd):
    """The opposite of what the program must set, on every count the test reads back."""
    iflag, oflag, cflag, lflag, _, _, cc = termios.tcgetattr(fd)
    cflag = (cflag & ~termios.CSIZE) | termios.CS7 | termios.PARENB | termios.CSTOPB
    cflag |= termios.CRTSCTS
    iflag |= termios.IXON | termios.IXOFF | termios.ICRNL | termios.INLCR | termios.ISTRIP
    oflag |= termios.OPOST | termios.ONLCR
    lflag |= termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN
    termios.tcsetattr(fd, termios.TCSANOW,
                      [iflag, oflag, cflag, lflag, termios.B1200, termios.B1200, cc])


def settings_line(fd):
    iflag, oflag, cflag, lflag, _, ospeed, _ = termios.tcgetattr(fd)

    def bit(flags, mask):
        return "1" if flags & mask else "0"

    fields = [
        ("speed", str(SPEEDS.get(ospeed, -1))),
        ("csize", str(CSIZES[cflag & termios.CSIZE])),
        ("parenb", bit(cflag, termios.PARENB)),
        ("parodd", bit(cflag, termios.PARODD)),
        ("cstopb", bit(cflag, termios.CSTOPB)),
        ("crtscts", bit(cflag, termios.CRTSCTS)),
        ("ixon", bit(iflag, termios.IXON)),
        ("ixoff", bit(iflag, termios.IXOFF)),
        ("icrnl", bit(iflag, termios.ICRNL)),
        ("inlcr", bit(iflag, termios.INLCR)),
        ("igncr", bit(iflag, termios.IGNCR)),
        ("istrip", bit(iflag, termios.ISTRIP)),
        ("opost", bit(oflag, termios.OPOST)),
        ("icanon", bit(lflag, termios.ICANON)),
        ("echo", bit(lflag, termios.ECHO)),
        ("isig", bit(lflag, termios.ISIG)),
        ("iexten", bit(lflag, termios.IEXTEN)),
    ]
    return (" ".join("%s=%s" % field for field in fields) + "\n").encode("ascii")


def cpu_seconds(pid):
    """User and system time of a process so far; 0 once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return 0.0


def wineservers(prefix):
    """The wineserver processes that serve this prefix."""
    wanted = ("WINEPREFIX=" + prefix).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as comm:
                if comm.read().strip() != "wineserver":
                    continue
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


def write_all(fd, data):
    while data:
        try:
            data = data[os.write(fd, data):]
        except BlockingIOError:
            select.select([], [fd], [], 1.0)


class Line:
    """The master side of the pseudo-terminal, answering the program's requests."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        os.set_blocking(self.master, False)
        unwelcome_settings(self.slave)
        self.pending = b""
        self.echo_left = 0
        self.echo = b""
        self.close_after = None  # bytes still to arrive before the line goes away
        self.sink_header = None  # the count after 'H', as it arrives
        self.sink = None  # [bytes still to take, bytes taken, when the last came]
        self.held_until = None  # while stalled: when the line takes bytes again
        self.hung_up_at = None
        _, _, cflag, _, _, _, _ = termios.tcgetattr(self.slave)
        self.frame_8n_only = (cflag & termios.CSIZE) != termios.CS7 or not cflag & termios.PARENB

    def stall(self, seconds):
        iflag, oflag, cflag, lflag, ispeed, ospeed, cc = termios.tcgetattr(self.slave)
        termios.tcsetattr(self.slave, termios.TCSANOW,
                          [iflag | termios.IXON, oflag, cflag, lflag, ispeed, ospeed, cc])
        write_all(self.master, b"\x13")  # XOFF: the program's side stops sending
        write_all(self.master, b"stalled\n")
        self.held_until = time.monotonic() + seconds

    def resume(self):
        # The flow control stays on until the stall's answer: a byte that the line discipline
        # meets once it is off would reach the program.
        write_all(self.master, b"\x11")  # XON
        self.held_until = None
        if self.sink is not None:
            self.sink[2] = time.monotonic()
        log("the line takes bytes again")

    def read(self, timeout):
        if self.master is None:
            time.sleep(timeout)
            return
        if self.held_until is not None:
            if time.monotonic() >= self.held_until:
                self.resume()
            else:
                timeout = min(timeout, self.held_until - time.monotonic())
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.pending += os.read(self.master, 4096)
            except (BlockingIOError, OSError):
                pass
        self.serve()
        if self.sink_stale():
            self.end_sink()

    def end_sink(self):
        log("took %d bytes after the stall" % self.sink[1])
        write_all(self.master, b"got %d\n" % self.sink[1])
        self.sink = None
        time.sleep(0.1)  # the XON went through the line discipline long ago; the answer too
        iflag, oflag, cflag, lflag, ispeed, ospeed, cc = termios.tcgetattr(self.slave)
        termios.tcsetattr(self.slave, termios.TCSANOW,
                          [iflag & ~termios.IXON, oflag, cflag, lflag, ispeed, ospeed, cc])

    def sink_stale(self):
        return (self.sink is not None and self.held_until is None
                and time.monotonic() - self.sink[2] > 1.0)

    def hang_up(self):
        log("closing the line")
        os.close(self.master)
        os.close(self.slave)
        self.master = self.slave = None
        self.hung_up_at = time.monotonic()

    def serve(self):
        while self.pending and self.master is not None:
            if self.sink_header is not None:
                take = self.pending[:6 - len(self.sink_header)]
                self.pending = self.pending[len(take):]
                self.sink_header += take
                if len(self.sink_header) == 6:
                    count = int.from_bytes(self.sink_header[:4], "big")
                    stall_ms = int.from_bytes(self.sink_header[4:], "big")
                    self.sink_header = None
                    self.sink = [count, 0, time.monotonic()]
                    log("stalling for %d ms, then taking %d bytes" % (stall_ms, count))
                    self.stall(stall_ms / 1000.0)
                    return
                continue
            if self.sink is not None:
                take = min(self.sink[0], len(self.pending))
                self.pending = self.pending[take:]
                self.sink[0] -= take
                self.sink[1] += take
                self.sink[2] = time.monotonic()
                if not self.sink[0]:
                    self.end_sink()
                continue
            if self.close_after is not None:
                if self.close_after == -1:  # the count itself
                    self.close_after = self.pending[0]
                    self.pending = self.pending[1:]
                    log("closing the line after %d more bytes" % self.close_after)
                else:
                    take = min(self.close_after, len(self.pending))
                    self.pending = self.pending[take:]
                    self.close_after -= take
                if self.close_after == 0:
                    self.close_after = None
                    self.pending = b""
                    self.hang_up()
                continue
            if self.echo_left:
                take = self.pending[:self.echo_left]
                self.pending = self.pending[len(take):]
                self.echo += take
                self.echo_left -= len(take)
                if not self.echo_left:
                    write_all(self.master, self.echo)
                    log("echoed %d bytes" % len(self.echo))
                    self.echo = b""
                continue
            request, self.pending = self.pending[:1], self.pending[1:]
            if request == b"S":
                line = settings_line(self.master)
                log("settings asked: " + line.decode().strip())
                write_all(self.master, line)
            elif request == b"E":
                self.echo_left = 256
            elif request == b"X":
                self.hang_up()
            elif request == b"H":
                self.sink_header = b""
            elif request == b"C":
                self.close_after = -1
            else:
                log("unexpected byte %r" % request)

    def close(self):
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)
        self.master = self.slave = None


def main():
    parser = argparse.ArgumentParser(usage="%(prog)s [options] -- program.exe [arguments]",
                                     description=__doc__.split("\n\n")[0])
    parser.add_argument("--prefix", help="Wine prefix (made when missing; default: a temporary one)")
    parser.add_argument("--com", type=int, default=1, help="COM number of the line (default 1)")
    parser.add_argument("--also-com", type=int, action="append", default=[],
                        help="another COM number, on a silent pseudo-terminal")
    parser.add_argument("--dll-dir", action="append", default=[], help="folder for WINEPATH")
    arguments = sys.argv[1:]
    if "--" not in arguments or arguments.index("--") == len(arguments) - 1:
        parser.parse_args([a for a in arguments if a != "--"])
        parser.error("give the program after --")
    split = arguments.index("--")
    options = parser.parse_args(arguments[:split])
    program = arguments[split + 1:]

    temporary = None
    prefix = options.prefix
    if not prefix:
        temporary = tempfile.mkdtemp(prefix="ombrel-wine-")
        prefix = temporary
    prefix = os.path.abspath(prefix)
    env = wine_env(prefix, options.dll_dir)

    line = Line()
    others = []  # the --also-com pseudo-terminals, master and slave
    status = 1
    try:
        if not os.path.exists(os.path.join(prefix, "system.reg")):
            log("making the Wine prefix " + prefix)
            subprocess.run(["wine", "wineboot", "-i"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        com = "COM%d" % options.com
        mapped = {options.com: line.path}
        for number in options.also_com:
            master, slave = os.openpty()
            others.append((master, slave))
            mapped[number] = os.ttyname(slave)
        for number, path in mapped.items():
            subprocess.run(["wine", "reg", "add", r"HKLM\Software\Wine\Ports", "/v",
                            "COM%d" % number, "/d", path, "/f"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Wine writes dosdevices\comN from the key when it starts again.
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)
        log("%s is %s" % (com, line.path))

        env["OMBREL_TEST_COM"] = str(options.com)
        if line.frame_8n_only:
            log("the line holds 8 data bits without parity only")
            env["OMBREL_TEST_FRAME_8N_ONLY"] = "1"
        child = subprocess.Popen(["wine"] + program, env=env)
        started = time.monotonic()
        cpu_at_start = None
        used = None
        servers = []
        while child.poll() is None:
            if time.monotonic() - started > RUN_TIMEOUT:
                log("the program did not end within %d s" % RUN_TIMEOUT)
                child.kill()
                child.wait()
                return 1
            line.read(0.05)
            if line.hung_up_at is None:
                continue
            since = time.monotonic() - line.hung_up_at
            if cpu_at_start is None and since >= SETTLE:
                servers = wineservers(prefix)
                cpu_at_start = sum(cpu_seconds(pid) for pid in [child.pid] + servers)
            elif cpu_at_start is not None and used is None and since >= SETTLE + MEASURE:
                used = sum(cpu_seconds(pid) for pid in [child.pid] + servers) - cpu_at_start
                log("CPU time of the program and wineserver over %.1f s after the hang-up: "
                    "%.2f s" % (MEASURE, used))
        status = child.returncode
        if line.hung_up_at is not None and used is None:
            log("the program ended before its CPU time after the hang-up was measured "
                "(it must stay %.1f s)" % (SETTLE + MEASURE))
            status = status or 1
        elif used is not None and used > CPU_LIMIT:
            log("FAIL: more than %.2f s of CPU time on a dead line: a busy loop" % CPU_LIMIT)
            status = status or 1
        return status
    finally:
        line.close()
        for fds in others:
            for fd in fds:
                os.close(fd)
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        if temporary:
            subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)
            shutil.rmtree(temporary, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Idle processor use of the real mirabex-ui, page by page, beside htop and btop in the same run.

Run by hand (never from ctest), after a Linux build:

    mirabex-ui/bench/idle_cpu.py [--program build/linux/mirabex-ui/mirabex-ui]
                                 [--pages 0,2,3] [--seconds 60] [--settle 5] [--shots DIR]

--program is a command line: the test launcher on a replayed machine is measured the same way,
e.g. --program "build/linux/mirabex-ui/mirabex-ui-fixture --machine /tmp/x1-64 --notice acknowledged"
(many_cores.py writes such a machine).

It starts a private Xvfb, a user of its own (HOME, XDG folders in a temporary folder, the
notice already acknowledged) and the program with the software scene graph, then clicks each
page's sidebar entry as a user would, moves the pointer off the window, lets the page settle
and samples /proc/PID/stat of the program and of an htop and a btop, each running in a terminal
of its own (160 x 48), over the same interval; each page's figure is also given as a ratio to
btop's. htop redraws every second, btop every two seconds (its default). It also reports the
time to the first frame (from the exec to the first frame the scene graph rendered), the frames
rendered per second while idle on each page, the program's resident memory at the end, and the
machine's load average before and after, since the figures mean little on a busy machine.
"""

import argparse
import datetime
import fcntl
import os
import pty
import re
import shlex
import shutil
import signal
import subprocess
import struct
import sys
import tempfile
import termios
import threading
import time

TICKS = os.sysconf("SC_CLK_TCK")
PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
FRAME = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d{3}) qt\.scenegraph\.time\.renderloop: Frame rendered")


def processor_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime, every thread of the process included.
    return (int(fields[11]) + int(fields[12])) / TICKS


def resident_mib(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * PAGE_SIZE / (1024 * 1024)


def seconds_of_day(match):
    h, m, s, ms = (int(g) for g in match.groups())
    return h * 3600 + m * 60 + s + ms / 1000


class FrameLog:
    """The scene graph's render-loop timing lines on the program's standard error."""

    def __init__(self, stream):
        self.times = []
        self.other = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            match = FRAME.match(line)
            with self._lock:
                if match:
                    self.times.append(seconds_of_day(match))
                else:
                    self.other.append(line)

    def count(self):
        with self._lock:
            return len(self.times)

    def first(self):
        with self._lock:
            return self.times[0] if self.times else None


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def start_in_terminal(environment, command):
    """A terminal program in a pseudo-terminal of 160 x 48 of its own; its screen is read and
    dropped. The size is the terminal's own, not only the environment's: btop asks the terminal
    and draws no more than a warning in one it finds too small."""
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 48, 160, 0, 0))
        os.environ.clear()
        os.environ.update(environment)
        os.environ.update({"TERM": "xterm-256color", "COLUMNS": "160", "LINES": "48", "LANG": "C.UTF-8"})
        try:
            os.execvp(command[0], command)
        finally:
            # A program that could not start must not carry on as a copy of this script.
            os._exit(127)

    def drain():
        try:
            while os.read(fd, 65536):
                pass
        except OSError:
            pass

    threading.Thread(target=drain, daemon=True).start()
    return pid


def private_home(prefix):
    """A run folder of its own: a home whose notice is already acknowledged, and a runtime
    folder. Returns (root, home, runtime)."""
    root = tempfile.mkdtemp(prefix=prefix)
    home = os.path.join(root, "home")
    runtime = os.path.join(root, "run")
    os.makedirs(os.path.join(home, ".config", "Mirabex"))
    os.makedirs(runtime, mode=0o700)
    with open(os.path.join(home, ".config", "Mirabex", "notice-accepted"), "w") as f:
        f.write("1")
    return root, home, runtime


def run_environment(display, home, runtime):
    """The program's environment for a run: the private Xvfb and folders, the xcb platform with
    the software scene graph, and none of the user's own language or Windows folder."""
    environment = {**os.environ, "DISPLAY": display, "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                   "XDG_RUNTIME_DIR": runtime, "QT_QPA_PLATFORM": "xcb", "QT_QUICK_BACKEND": "software"}
    environment.pop("MIRABEX_LANG", None)
    environment.pop("APPDATA", None)
    return environment


def nav_entry_centre(page):
    # The sidebar's column: 14 px margin, the 86 px brand row, the "NAVIGATION" label, a 6 px
    # gap, then one 32 px entry every 34 px, 208 px wide from x 14.
    return 118, 140 + 34 * page


def xdotool(display, *arguments):
    subprocess.run(["xdotool", *arguments], env={**os.environ, "DISPLAY": display}, check=True,
                   stdout=subprocess.DEVNULL)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default=os.path.join(here, "../../build/linux/mirabex-ui/mirabex-ui"))
    parser.add_argument("--pages", default=",".join(str(p) for p in range(12)))
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=5)
    parser.add_argument("--shots", help="a screenshot of each page into this folder, to check the page shown")
    options = parser.parse_args()
    pages = [int(p) for p in options.pages.split(",")]

    root, home, runtime = private_home("mirabex-idle-")

    xvfb, display = start_xvfb()
    environment = {
        **run_environment(display, home, runtime),
        "QT_LOGGING_RULES": "qt.scenegraph.time.renderloop=true",
        "QT_MESSAGE_PATTERN": "%{time HH:mm:ss.zzz} %{category}: %{message}",
    }

    program = None
    monitors = {}
    try:
        print("load average before: " + " ".join(f"{v:.2f}" for v in os.getloadavg()))
        now = datetime.datetime.now()
        started = now.hour * 3600 + now.minute * 60 + now.second + now.microsecond / 1e6
        command = shlex.split(options.program)
        program = subprocess.Popen([os.path.abspath(command[0]), *command[1:]], env=environment, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        frames = FrameLog(program.stderr)
        # htop every second; btop at its own default of two seconds, with its configuration
        # written into the run's own home folder.
        monitors["htop"] = start_in_terminal(environment, ["htop", "-d", "10"])
        monitors["btop"] = start_in_terminal(environment, ["btop"])
        for _ in range(200):
            if frames.first() is not None:
                break
            time.sleep(0.05)
        first = frames.first()
        print(f"first frame: {(first - started) * 1000:.0f} ms after the exec" if first else "first frame: none")
        time.sleep(1)

        print(f"{'page':>4}  {'mirabex-ui %':>12}  {'htop %':>7}  {'btop %':>7}  {'/ btop':>6}  {'frames/s':>8}"
              f"  {'resident MB':>11}")
        for page in pages:
            x, y = nav_entry_centre(page)
            xdotool(display, "mousemove", str(x), str(y), "click", "1")
            # Off the window, so that no hover effect repaints anything.
            xdotool(display, "mousemove", "1270", "790")
            time.sleep(options.settle)
            if options.shots:
                os.makedirs(options.shots, exist_ok=True)
                subprocess.run(["import", "-display", display, "-window", "root",
                                os.path.join(options.shots, f"page-{page:02d}.png")], check=True)
                time.sleep(1)
            pids = {"program": program.pid, **monitors}
            before = {name: processor_seconds(pid) for name, pid in pids.items()}
            f0, t0 = frames.count(), time.monotonic()
            time.sleep(options.seconds)
            after = {name: processor_seconds(pid) for name, pid in pids.items()}
            f1, t1 = frames.count(), time.monotonic()
            wall = t1 - t0
            use = {name: (after[name] - before[name]) / wall * 100 for name in pids}
            ratio = f"{use['program'] / use['btop']:>6.2f}" if use["btop"] > 0 else f"{'-':>6}"
            print(f"{page:>4}  {use['program']:>12.2f}  {use['htop']:>7.2f}  {use['btop']:>7.2f}  {ratio}"
                  f"  {(f1 - f0) / wall:>8.2f}  {resident_mib(program.pid):>11.1f}", flush=True)
        if program.poll() is not None:
            print(f"the program ended early with {program.returncode}")
    finally:
        for pid in monitors.values():
            os.kill(pid, signal.SIGTERM)
            os.waitpid(pid, 0)
        if program and program.poll() is None:
            program.send_signal(signal.SIGTERM)
            status = program.wait(20)
            print(f"mirabex-ui ended on SIGTERM with {status}")
        xvfb.terminate()
        xvfb.wait()
        print("load average after: " + " ".join(f"{v:.2f}" for v in os.getloadavg()))
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

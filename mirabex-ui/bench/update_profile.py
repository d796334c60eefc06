#!/usr/bin/env python3
"""Instructions per second of the real mirabex-ui on one page, counted by callgrind: what one
second of live updates costs, every thread included, independent of the machine's load.

Run by hand (never from ctest), after a Linux build:

    mirabex-ui/bench/update_profile.py --page 3 [--seconds 30] [--program CMD] [--keep DIR]
                                       [--size WxH]

--program is a command line, as for idle_cpu.py: the fixture launcher on a replayed machine is
profiled the same way, e.g. --program "build/linux/mirabex-ui/mirabex-ui-fixture --machine /tmp/x1-64
--notice acknowledged" (many_cores.py writes such a machine).

It starts a private Xvfb and the program under callgrind with the software scene graph and the
collection off, clicks the page's sidebar entry, lets it settle, counts the instructions of
--seconds of idle updates and prints them per second, with the functions that cost the most
(inclusive). --keep leaves the callgrind file in DIR for callgrind_annotate or kcachegrind.
"""

import argparse
import glob
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idle_cpu import nav_entry_centre, private_home, run_environment, start_xvfb, xdotool  # noqa: E402


def callgrind_control(pid, *arguments):
    subprocess.run(["callgrind_control", *arguments, str(pid)], check=True, stdout=subprocess.DEVNULL)


def total_instructions(path):
    with open(path) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    raise SystemExit(f"{path}: no total")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default=os.path.join(here, "../../build/linux/mirabex-ui/mirabex-ui"))
    parser.add_argument("--page", type=int, required=True)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--start", type=float, default=40, help="seconds left to the start under callgrind")
    parser.add_argument("--settle", type=float, default=10)
    parser.add_argument("--size", default="1120x720")
    parser.add_argument("--keep")
    parser.add_argument("--top", type=int, default=25)
    options = parser.parse_args()

    root, home, runtime = private_home("mirabex-profile-")
    xvfb, display = start_xvfb()
    environment = run_environment(display, home, runtime)
    out = os.path.join(root, "callgrind.out")
    command = shlex.split(options.program)
    program = None
    try:
        program = subprocess.Popen(
            ["valgrind", "--tool=callgrind", "--instr-atstart=no", f"--callgrind-out-file={out}.%p",
             os.path.abspath(command[0]), *command[1:]],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(options.start)
        if options.size != "1120x720":
            xdotool(display, "search", "--sync", "--onlyvisible", "--name", "^Mirabex$", "windowsize", *options.size.split("x"))
        x, y = nav_entry_centre(options.page)
        xdotool(display, "mousemove", str(x), str(y), "click", "1")
        xdotool(display, "mousemove", "1270", "790")
        time.sleep(options.settle)
        print("load average: " + " ".join(f"{v:.2f}" for v in os.getloadavg()))
        callgrind_control(program.pid, "-i", "on")
        started = time.monotonic()
        time.sleep(options.seconds)
        callgrind_control(program.pid, "-d")
        wall = time.monotonic() - started
        callgrind_control(program.pid, "-i", "off")
        dumps = sorted(glob.glob(f"{out}.{program.pid}.*"), key=os.path.getmtime)
        if not dumps:
            raise SystemExit("callgrind wrote no dump")
        dump = dumps[-1]
        total = total_instructions(dump)
        print(f"page {options.page}: {total / wall / 1e6:.2f} M instructions per second "
              f"({total / 1e6:.1f} M over {wall:.1f} s)")
        annotate = subprocess.run(["callgrind_annotate", "--inclusive=yes", dump], capture_output=True, text=True)
        lines = [line for line in annotate.stdout.splitlines() if re.match(r"^\s*[\d,]+ \(", line)]
        for line in lines[:options.top]:
            print(line[:200])
        if options.keep:
            os.makedirs(options.keep, exist_ok=True)
            shutil.copy(dump, os.path.join(options.keep, f"callgrind.page-{options.page}"))
    finally:
        if program and program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(60)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

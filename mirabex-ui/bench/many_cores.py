#!/usr/bin/env python3
"""Writes a copy of a replayed machine with N logical processors, for timing the pages that
grow with the core count (run by hand, never from ctest):

    mirabex-ui/bench/many_cores.py 64 /tmp/x1-64 [--from thinkpad-x1-nano]
    build/linux/mirabex-ui/mirabex-ui-fixture --machine /tmp/x1-64 --page 3 --time-switch 2

The new cores repeat the captured ones, each shifted by a few seconds so that no two curves
are the same; the system report's processor names the same count of cores and threads.
"""

import argparse
import json
import os
import shutil

MACHINES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../tests/fixtures/machines")


def shifted(series, by):
    """The series started `by` values later, replayed in the same loop."""
    if isinstance(series, dict) and "values" in series:
        values = series["values"]
        shift = by % len(values)
        return {**series, "values": values[shift:] + values[:shift]}
    if isinstance(series, list) and series:
        shift = by % len(series)
        return series[shift:] + series[:shift]
    return series


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("count", type=int)
    parser.add_argument("destination")
    parser.add_argument("--from", dest="source", default="thinkpad-x1-nano")
    options = parser.parse_args()
    source = options.source if os.path.isdir(options.source) else os.path.join(MACHINES, options.source)

    os.makedirs(options.destination, exist_ok=True)
    shutil.copy(os.path.join(source, "smbios.bin"), options.destination)
    with open(os.path.join(source, "machine.json")) as f:
        machine = json.load(f)
    with open(os.path.join(source, "system-report.json")) as f:
        report = json.load(f)

    captured = machine["cores"]
    machine["cores"] = [
        {key: shifted(series, 7 * (i // len(captured))) for key, series in captured[i % len(captured)].items()}
        for i in range(options.count)
    ]
    machine["name"] = f"{machine['name']} ({options.count} processeurs logiques)"
    processors = report["logical_processors"]
    report["logical_processors"] = [
        {**processors[i % len(processors)], "name": f"{i // 2},{i % 2}"} for i in range(options.count)
    ]
    report["cpu"]["threads"] = options.count
    report["cpu"]["cores"] = max(1, options.count // 2)

    with open(os.path.join(options.destination, "machine.json"), "w") as f:
        json.dump(machine, f)
    with open(os.path.join(options.destination, "system-report.json"), "w") as f:
        json.dump(report, f, ensure_ascii=False, indent=1)
    print(f"{options.destination}: {options.count} logical processors")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""How long a later start's activation waits behind a local client that dribbles bytes at the
running instance's socket (Linux, run by hand, never from ctest):

    cmake --build --preset linux --target mirabex-ui-test-instance_holder
    mirabex-ui/bench/activation_delay.py build/linux/mirabex-ui/tests/core/programs/instance_holder

The test helper holds the instance lock in a private folder; the slow client connects first and
sends one byte every 0.9 s, then a later start asks the holder to show itself. The figure is the
time from the later start to the holder's end, which comes with the activation.
"""

import argparse
import os
import socket
import subprocess
import tempfile
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("holder", help="the instance_holder test program")
    parser.add_argument("--gap", type=float, default=0.9, help="seconds between the slow client's bytes")
    parser.add_argument("--bytes", type=int, default=9, help="how many bytes the slow client sends")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o700)
        name = "Mirabex.Timing"
        ready = os.path.join(folder, "ready")
        holder = subprocess.Popen([args.holder, "hold", folder, name, ready], stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not os.path.exists(ready) and time.monotonic() < deadline:
            time.sleep(0.01)

        slow = socket.socket(socket.AF_UNIX)
        slow.connect(os.path.join(folder, name + ".socket"))

        def dribble():
            for _ in range(args.bytes):
                try:
                    slow.send(b"x")
                except OSError:
                    break
                time.sleep(args.gap)

        thread = threading.Thread(target=dribble)
        thread.start()
        time.sleep(0.1)  # the slow client is first in line
        start = time.monotonic()
        subprocess.run([args.holder, "ask", folder, name], stdout=subprocess.DEVNULL)
        holder.wait(timeout=60)
        if holder.returncode != 0:
            print("no activation: the holder ended with %d after %.2f s" % (holder.returncode, time.monotonic() - start))
        else:
            print("activation %.2f s after the later start (slow client: a byte every %.1f s)" %
                  (time.monotonic() - start, args.gap))
        thread.join()
        slow.close()


if __name__ == "__main__":
    main()

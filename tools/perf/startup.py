#!/usr/bin/env python3
"""Whole-process start-up time: runs a command N times (after 3 unmeasured runs) and prints the
median, 10th and 90th percentile wall time in milliseconds, and the same for an empty program
(`true`) as the cost of starting any process from here.

    tools/perf/startup.py [-n RUNS] -- COMMAND [ARG ...]
"""
import argparse
import statistics
import subprocess
import time


def measure(cmd, runs):
    times = []
    for i in range(runs + 3):
        t = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        if i >= 3:
            times.append((time.perf_counter() - t) * 1000.0)
    times.sort()
    return statistics.median(times), times[len(times) // 10], times[(9 * len(times)) // 10]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=60)
    ap.add_argument("cmd", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    cmd = a.cmd[1:] if a.cmd and a.cmd[0] == "--" else a.cmd
    for name, c in (("true", ["true"]), ("command", cmd)):
        med, p10, p90 = measure(c, a.n)
        print(f"{name:8s} median {med:7.2f} ms   p10 {p10:7.2f}   p90 {p90:7.2f}")


if __name__ == "__main__":
    main()

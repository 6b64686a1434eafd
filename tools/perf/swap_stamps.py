#!/usr/bin/env python3
"""Start-up and quit times from the programs' own clock stamps, interleaved runs.

Runs each command N times in turn (A, B, A, B, ...; after 2 unmeasured rounds) with
LANERUNNER_STAMPS=1 and reads the monotonic clock the program printed at its first present
("stamp first-present T") and after its last frame ("stamp last-frame T"). Start-up is the first
present minus the moment just before the process was started; quit is the moment the process
was seen to exit minus the last-frame stamp. Prints medians, p10 and p90 in milliseconds, and the
start-up ratio of the first command to the second.

    tools/perf/swap_stamps.py [-n RUNS] -- GAME [ARG ...] -- REFERENCE [ARG ...]
"""
import argparse
import os
import statistics
import subprocess
import time


def once(cmd):
    env = dict(os.environ, LANERUNNER_STAMPS="1")
    t0 = time.monotonic()
    p = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, check=False, text=True)
    t1 = time.monotonic()
    stamps = {}
    for line in p.stderr.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "stamp":
            stamps[parts[1]] = float(parts[2])
    if "first-present" not in stamps or "last-frame" not in stamps:
        raise SystemExit(f"no stamps from {cmd[0]} (exit {p.returncode}): {p.stderr[-400:]}")
    return (stamps["first-present"] - t0) * 1000.0, (t1 - stamps["last-frame"]) * 1000.0


def summary(v):
    v = sorted(v)
    return f"median {statistics.median(v):7.2f} ms   p10 {v[len(v) // 10]:7.2f}   p90 {v[(9 * len(v)) // 10]:7.2f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=15)
    ap.add_argument("cmds", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    words = a.cmds[1:] if a.cmds and a.cmds[0] == "--" else a.cmds
    if "--" not in words:
        raise SystemExit("give two commands separated by --")
    i = words.index("--")
    cmds = [words[:i], words[i + 1:]]
    start = [[], []]
    quit_ = [[], []]
    for r in range(a.n + 2):
        for k, c in enumerate(cmds):
            s, q = once(c)
            if r >= 2:
                start[k].append(s)
                quit_[k].append(q)
    for k, c in enumerate(cmds):
        name = os.path.basename(c[0])
        print(f"{name:14s} first present {summary(start[k])}")
        print(f"{name:14s} quit          {summary(quit_[k])}")
    ratios = sorted(x / y for x, y in zip(start[0], start[1]))
    print(f"start-up ratio (pairwise, run by run): median {statistics.median(ratios):.2f}")


if __name__ == "__main__":
    main()

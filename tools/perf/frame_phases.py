#!/usr/bin/env python3
"""What slow window frames have in common.

Reads the per-frame log of a window run (LANERUNNER_FRAME_LOG=FILE: each phase's milliseconds,
the process's and the main thread's CPU time, the main thread's page faults and context switches,
the renderer's figures) and, optionally, the headless trace of the same run (same --seed, --dt,
--level and --input: the simulation is the same frame by frame), whose events and entity counts
say what the game did in each frame.

    env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LANERUNNER_FRAME_LOG=log.tsv \\
        build/lanerunner --seed 1 --dt 0.016666668 --size 1280x720 --settings s.txt \\
        --input tools/scripts/level1.txt --level 1 --frames 3400
    build/lanerunner --headless --seed 1 --dt 0.016666668 --level 1 --settings s.txt \\
        --input tools/scripts/level1.txt --frames 3400 --trace run.jsonl
    tools/perf/frame_phases.py log.tsv --trace run.jsonl [--from 400] [--slow 1.5]

Also reads the log of tools/perf/corridor.c (--log), which has the phase columns only.

Prints the median, p99 and max frame; each phase's median over typical frames and over slow
frames (slower than --slow times the median); how the slow frames' extra time splits into
phases and into main-thread work against time the main thread was not running; and how often
each kind of game event falls in or just before a slow frame against any frame (frames k-2 to k:
with two frames in flight a frame's drawing finishes during the next two).
"""
import argparse
import json
import statistics
import sys


def load_log(path):
    with open(path) as f:
        head = f.readline().split()
        rows = []
        for line in f:
            parts = line.split()
            if len(parts) != len(head):
                continue
            rows.append({k: float(v) for k, v in zip(head, parts)})
    return head, rows


def load_trace(path):
    frames = {}
    with open(path) as f:
        for line in f:
            d = json.loads(line)
            frames[int(d["frame"])] = d
    return frames


def event_kinds(d, prev):
    kinds = set()
    for e in d.get("events", []):
        kinds.add(e.split(" ", 1)[0] + (" " + e.split(" ")[1] if e.startswith("sound ") else ""))
    if prev is not None:
        if d["entityCount"] > prev["entityCount"]:
            kinds.add("entities created")
        if d["entityCount"] < prev["entityCount"]:
            kinds.add("entities destroyed")
    return kinds


def pct(v, q):
    v = sorted(v)
    return v[min(len(v) - 1, int(q * len(v)))]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("log")
    ap.add_argument("--trace")
    ap.add_argument("--from", dest="first", type=int, default=400, help="frames after this one count")
    ap.add_argument("--slow", type=float, default=1.5, help="a slow frame takes this many medians")
    a = ap.parse_args()

    head, rows = load_log(a.log)
    rows = [r for r in rows if r["frame"] > a.first]
    if not rows:
        sys.exit("no frames after --from")
    total = [r["total"] for r in rows]
    med = statistics.median(total)
    print(f"{len(rows)} frames: median {med:.2f} ms, p99 {pct(total, 0.99):.2f} ({pct(total, 0.99) / med:.2f}x), "
          f"max {max(total):.2f} ({max(total) / med:.2f}x)")
    slow = [r for r in rows if r["total"] > a.slow * med]
    typical = [r for r in rows if 0.9 * med <= r["total"] <= 1.1 * med]
    print(f"slow frames (> {a.slow}x median): {len(slow)} ({100.0 * len(slow) / len(rows):.1f} %); "
          f"over 2x: {sum(r['total'] > 2 * med for r in rows)}")

    phases = [c for c in ("input", "sim", "render", "wait", "submit", "swap", "main", "cpu") if c in head]
    counters = [c for c in ("minflt", "majflt", "nvcsw", "nivcsw", "uploaded") if c in head]
    print("\nmedians, ms (counters: mean)   typical    slow")
    for c in phases:
        t = statistics.median(r[c] for r in typical) if typical else 0
        s = statistics.median(r[c] for r in slow) if slow else 0
        print(f"  {c:10s} {t:24.3f} {s:8.3f}")
    for c in counters:
        t = statistics.mean(r[c] for r in typical) if typical else 0
        s = statistics.mean(r[c] for r in slow) if slow else 0
        print(f"  {c:10s} {t:24.2f} {s:8.2f}")

    if slow:
        # Each slow frame's time above the median, split by phase against the typical frame's phase.
        base = {c: statistics.median(r[c] for r in typical) for c in phases} if typical else {}
        print("\nslow frames' extra time (total above the median), by phase, mean ms:")
        extra = statistics.mean(r["total"] - med for r in slow)
        print(f"  all {extra:.3f}")
        for c in ("input", "sim", "render", "wait", "submit", "swap"):
            if c in base:
                print(f"  {c:8s} {statistics.mean(r[c] - base[c] for r in slow):.3f}")
        if "main" in base:
            # Wall time of the frame the main thread did not run: preempted, or blocked in a wait.
            off = statistics.mean((r["total"] - r["main"]) - (med - base["main"]) for r in slow)
            on = statistics.mean(r["main"] - base["main"] for r in slow)
            print(f"  main thread running {on:.3f}, not running {off:.3f}")
            pre = sum(r["nivcsw"] > 0 for r in slow)
            print(f"  slow frames with the main thread preempted (involuntary switch): {pre} of {len(slow)}; "
                  f"any frame: {100.0 * sum(r['nivcsw'] > 0 for r in rows) / len(rows):.1f} %")
        if "cpu" in base:
            print(f"  process CPU in the frame: typical {base['cpu']:.2f} ms, slow "
                  f"{statistics.median(r['cpu'] for r in slow):.2f} ms (rasteriser threads included)")

    if a.trace:
        trace = load_trace(a.trace)
        kinds_at = {}
        for f, d in trace.items():
            kinds_at[f] = event_kinds(d, trace.get(f - 1))
        slow_frames = {int(r["frame"]) for r in slow}
        all_frames = [int(r["frame"]) for r in rows]

        def near(f):
            k = set()
            for g in (f - 2, f - 1, f):
                k |= kinds_at.get(g, set())
            return k

        counts_all, counts_slow = {}, {}
        for f in all_frames:
            for k in near(f):
                counts_all[k] = counts_all.get(k, 0) + 1
                if f in slow_frames:
                    counts_slow[k] = counts_slow.get(k, 0) + 1
        print("\ngame events in frames k-2..k: share of slow frames against share of all frames")
        for k in sorted(counts_all, key=lambda k: -counts_all[k]):
            s = counts_slow.get(k, 0)
            print(f"  {k:28s} slow {100.0 * s / max(1, len(slow_frames)):5.1f} %   all "
                  f"{100.0 * counts_all[k] / len(all_frames):5.1f} %")
        none_slow = sum(1 for f in slow_frames if not near(f))
        none_all = sum(1 for f in all_frames if not near(f))
        print(f"  {'(no event)':28s} slow {100.0 * none_slow / max(1, len(slow_frames)):5.1f} %   all "
              f"{100.0 * none_all / len(all_frames):5.1f} %")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""How long a run scene takes to load and to get its runner moving, read from a trace.

Runs the game with the given arguments plus a trace of the track generator and the runner, then
prints the frame and trace time at which the track's `loadingComplete` turned true and at which
the runner's position first changed, each counted from the start of the run scene's first frame.
Trace time is the game's own (scaled) clock, so in a window it is the real time the player waited.

    tools/perf/loading_time.py -- GAME [ARG ...]
    e.g. SDL_VIDEODRIVER=offscreen tools/perf/loading_time.py -- build/lanerunner --scene gameplay --level 1 --frames 700
"""
import json
import os
import subprocess
import sys
import tempfile


def main():
    args = sys.argv[1:]
    if args and args[0] == "--":
        args = args[1:]
    if not args:
        raise SystemExit(__doc__)
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace.jsonl")
        cmd = args + ["--trace", trace, "--trace-types", "PatternSystem,Controller"]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        start = None  # trace time at the start of the run scene's first frame
        complete = moved = None
        spawn = None
        with open(trace) as f:
            for line in f:
                d = json.loads(line)
                if d.get("scene") != "gameplay":
                    continue
                if start is None:
                    start = d["time"] - d["dt"]
                comps = d.get("components", {})
                ps = comps.get("PatternSystem")
                if complete is None and ps and ps.get("loadingComplete"):
                    complete = (d["frame"], d["time"] - start)
                c = comps.get("Controller")
                if c and moved is None:
                    if spawn is None:
                        spawn = c["position"]
                    elif c["position"] != spawn:
                        moved = (d["frame"], d["time"] - start)
                        break
    if start is None:
        raise SystemExit("the trace never shows the run scene")
    for what, v in (("loadingComplete", complete), ("runner moves", moved)):
        print(f"{what:16s} " + (f"frame {v[0]:5d}  {v[1]:7.3f} s" if v else "never"))


if __name__ == "__main__":
    main()

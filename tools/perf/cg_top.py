#!/usr/bin/env python3
"""Self and inclusive instruction counts per function from a callgrind output file.

Usage: cg_top.py CALLGRIND_OUT [--frames N] [--top K] [--match TEXT]
Divides by --frames to show per-frame figures. Inlined code is credited to the function it was
inlined into (the 'fn=' record), not to the header it came from.
"""
import argparse
import collections
import re
import sys


def line_costs(path, file_part, fn_part=None):
    """Self cost per source line of files whose name contains file_part (inlined code included),
    optionally only inside functions whose name contains fn_part."""
    files = {}
    fns = {}
    cur = None
    cur_fn = ""
    costs = collections.Counter()
    pending_call = False
    last_line = 0
    name_re = re.compile(r"^(fl|fi|fe|cfi|cfl|fn|cfn)=\((\d+)\)(?: (.*))?$")
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line[0] == "#":
                continue
            m = name_re.match(line)
            if m:
                kind, ident, name = m.groups()
                table = fns if kind in ("fn", "cfn") else files
                if name:
                    table[ident] = name
                if kind in ("fl", "fi", "fe"):
                    cur = files.get(ident, "")
                elif kind == "fn":
                    cur_fn = fns.get(ident, "")
                continue
            if line.startswith("calls="):
                pending_call = True
                continue
            if line[0].isdigit() or line[0] in "+-*":
                parts = line.split()
                if len(parts) < 2:
                    continue
                pos = parts[0]
                if pos[0] == "+":
                    ln = last_line + int(pos[1:])
                elif pos[0] == "-":
                    ln = last_line - int(pos[1:])
                elif pos == "*":
                    ln = last_line
                else:
                    ln = int(pos)
                last_line = ln
                if pending_call:
                    pending_call = False
                    continue
                if cur and file_part in cur and (not fn_part or fn_part in cur_fn):
                    costs[(cur, ln)] += int(parts[1])
    return costs


def parse(path):
    names = {}
    self_cost = collections.Counter()
    incl_calls = collections.Counter()  # cost of calls made by fn (to others)
    callees = collections.defaultdict(collections.Counter)
    fn = None
    pending_call = None
    total = 0
    name_re = re.compile(r"^(c?fn)=\((\d+)\)(?: (.*))?$")
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line[0] == "#":
                continue
            m = name_re.match(line)
            if m:
                kind, ident, name = m.groups()
                if name:
                    names[ident] = name
                if kind == "fn":
                    fn = ident
                else:
                    pending_call = ident
                continue
            if line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
                continue
            if line.startswith("calls="):
                continue
            if line[0].isdigit() or line[0] in "+-*":
                parts = line.split()
                if len(parts) < 2:
                    continue
                cost = int(parts[1])
                if pending_call is not None:
                    incl_calls[fn] += cost
                    callees[fn][pending_call] += cost
                    pending_call = None
                else:
                    self_cost[fn] += cost
    incl = {k: self_cost[k] + incl_calls[k] for k in set(self_cost) | set(incl_calls)}
    return names, self_cost, incl, callees, total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("file")
    ap.add_argument("--frames", type=int, default=1)
    ap.add_argument("--top", type=int, default=40)
    ap.add_argument("--inclusive", action="store_true")
    ap.add_argument("--match", default=None, help="show the callees of functions whose name starts with this")
    ap.add_argument("--lines", default=None, help="self cost per line of source files matching this")
    ap.add_argument("--in-fn", default=None, help="with --lines: only inside functions matching this")
    a = ap.parse_args()
    n = max(a.frames, 1)
    if a.lines:
        costs = line_costs(a.file, a.lines, a.in_fn)
        for (fname, ln), cost in sorted(costs.items(), key=lambda kv: -kv[1])[: a.top]:
            print(f"{cost / n:10.0f}  {fname}:{ln}")
        return
    names, self_cost, incl, callees, total = parse(a.file)
    print(f"total {total} Ir, {total / n:.0f} per frame over {n} frames")
    if a.match:
        for ident, name in names.items():
            if name.startswith(a.match) and ident in incl:
                print(f"\n{incl[ident] / n:10.0f} incl {self_cost[ident] / n:10.0f} self  {name}")
                for c, cost in callees[ident].most_common(a.top):
                    print(f"    {cost / n:10.0f}  {names.get(c, c)}")
        return
    table = incl if a.inclusive else self_cost
    for ident, cost in sorted(table.items(), key=lambda kv: -kv[1])[: a.top]:
        print(f"{cost / n:10.0f}  {100.0 * cost / max(total, 1):5.1f}%  {names.get(ident, ident)[:150]}")


if __name__ == "__main__":
    sys.exit(main())

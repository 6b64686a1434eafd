#!/usr/bin/env python3
"""Generates the scaling fixtures under bench/fixtures/ from the game's own content.

Each fixture is a complete content folder holding the run scene (of the level decor only level 1's,
which is what a level-1 run shows), so the figures compare like with like:

  base      the street as authored
  items2x   every item pattern shows twice as many items (the extra ones in empty cells)
  items4x   four times as many, capped by the 93 cells of a floor
  pool2x    twice the pooled clones, the same items shown: every item template has a twin with
            its own pool and every pattern a twin using the twins, so a floor shows as many items
            as before while half of all clones wait at the parking spot

Usage: tools/perf/make_fixtures.py [CONTENT_DIR] [OUT_DIR]   (defaults: content bench/fixtures)
Prints the pooled clones and the mean items a floor shows for each fixture.
"""
import copy
import glob
import json
import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LANES = ("itemType_Left", "itemType_Middle", "itemType_Right")
SCENE_PARTS = ["run", "track", "presentation", "hud", "levels", "environment"]


def load(path):
    with open(path) as f:
        return json.load(f)


def dump(obj, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(obj, f, separators=(",", ":"))
        f.write("\n")


def track_system(track):
    for e in track["entities"]:
        if e.get("name") == "Track":
            return e["components"]["PatternSystem"]
    raise SystemExit("make_fixtures: no Track entity with a PatternSystem in track.json")


def pattern_items(p):
    return [(lane, s, t) for lane in LANES for s, t in enumerate(p[lane]) if t]


def scale_pattern(p, factor):
    """The pattern with factor times its items, the copies in empty cells (same lane first)."""
    p = copy.deepcopy(p)
    slots = len(p[LANES[0]])
    items = pattern_items(p)
    for _ in range(factor - 1):
        for lane, s, t in items:
            placed = False
            order = [lane] + [l for l in LANES if l != lane]
            for l in order:
                for k in range(1, slots):
                    c = (s + k) % slots
                    if not p[l][c]:
                        p[l][c] = t
                        placed = True
                        break
                if placed:
                    break
    return p


def pools(patterns, n_templates, floors):
    """Pool size per template: the largest count in one pattern times the floors, plus one."""
    most = [0] * n_templates
    for p in patterns:
        count = [0] * n_templates
        for _, _, t in pattern_items(p):
            count[t - 1] += 1
        most = [max(a, b) for a, b in zip(most, count)]
    return [m * floors + 1 for m in most]


def write_fixture(content, out, name, patterns, item_pref, extra_templates):
    dest = os.path.join(out, name)
    if os.path.isdir(dest):
        shutil.rmtree(dest)
    build = load(os.path.join(content, "build.json"))
    build["scenes"] = ["gameplay"]
    dump(build, os.path.join(dest, "build.json"))
    for kind in ("assets", "templates"):
        for f in sorted(glob.glob(os.path.join(content, kind, "*.json"))):
            dump(load(f), os.path.join(dest, kind, os.path.basename(f)))
    if extra_templates:
        dump({"templates": extra_templates}, os.path.join(dest, "templates", "zz_twins.json"))
    dump({"entities": [{"include": "scenes/gameplay/%s.json" % part} for part in SCENE_PARTS]},
         os.path.join(dest, "scenes", "gameplay.json"))
    for part in SCENE_PARTS:
        scene = load(os.path.join(content, "scenes", "gameplay", part + ".json"))
        if part == "track":
            ps = track_system(scene)
            ps["patternItem"] = patterns
            ps["item_Pref"] = item_pref
        elif part == "levels":
            # Only level 1's decor: the other thirty-nine stay inactive in a level-1 run anyway,
            # so they are kept as bare objects (references to them still resolve).
            for e in scene["entities"]:
                if e.get("name") == "Levels":
                    for c in e.get("children", []):
                        if c.get("name") != "Level1":
                            c.pop("children", None)
                            c.pop("components", None)
        dump(scene, os.path.join(dest, "scenes", "gameplay", part + ".json"))
    floors = 4
    ps = track_system(load(os.path.join(content, "scenes", "gameplay", "track.json")))
    floors = ps.get("amountFloorSpawn", floors)
    shown = sum(len(pattern_items(p)) for p in patterns) / len(patterns)
    pooled = sum(pools(patterns, len(item_pref), floors))
    print(f"{name:8s} pooled item clones {pooled:4d}, items a floor shows {shown:5.1f}")


def main():
    content = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "content")
    out = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(ROOT, "bench", "fixtures")
    ps = track_system(load(os.path.join(content, "scenes", "gameplay", "track.json")))
    patterns = ps["patternItem"]
    item_pref = ps["item_Pref"]

    write_fixture(content, out, "base", patterns, item_pref, [])
    write_fixture(content, out, "items2x", [scale_pattern(p, 2) for p in patterns], item_pref, [])
    write_fixture(content, out, "items4x", [scale_pattern(p, 4) for p in patterns], item_pref, [])

    # Twins: same templates under new names and ids, each with its own pool.
    templates = {}
    for f in glob.glob(os.path.join(content, "templates", "*.json")):
        for t in load(f)["templates"]:
            templates[t["name"]] = t
    n = len(item_pref)
    twins, twin_pref = [], []
    for k, ref in enumerate(item_pref):
        src = templates[ref.split(":", 1)[1]]
        t = copy.deepcopy(src)
        t["name"] = src["name"] + "_Twin"
        t["components"]["Item"]["itemID"] = n + k + 1
        twins.append(t)
        twin_pref.append("template:" + t["name"])
    twin_patterns = []
    for p in patterns:
        q = copy.deepcopy(p)
        for lane in LANES:
            q[lane] = [t + n if t else 0 for t in q[lane]]
        twin_patterns.append(q)
    write_fixture(content, out, "pool2x", patterns + twin_patterns, item_pref + twin_pref, twins)


if __name__ == "__main__":
    main()

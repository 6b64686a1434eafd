#!/usr/bin/env python3
"""Writes content/scenes/gameplay/track.json from the readable pattern tables below.

Item patterns: three lanes of 31 slots, slot 0 nearest. Symbols:
  .  empty          c  coin (1)        b  low barrier (2)   B  tall block (3)   r  roll bar (4)
  j  double jump (5) s  sprint (6)     m  magnet (7)        x  multiplier (8)   h  high coin (9)
Building patterns: eight slots a side, digits name building templates 1..6, 0 leaves a gap.

Run it after editing a table; it refuses a pattern that breaks the fairness rules (the game tests
check the written file again):
  - obstacles only in slots 4..26 (so rows on consecutive floors are at least 9 slots apart);
  - obstacle rows (slots holding an obstacle in any lane) at least 8 slots apart;
  - at every slot some lane has no obstacle within 3 slots before and after;
  - at most one power-up and at most 35 items per pattern;
  - after a power-up, the next obstacle in its lane (in this pattern or the next floor's) is at
    least 1 s away at sprint speed;
  - at the top speed of each level band, the runner can reach a way past every obstacle row in
    time: inside each pattern and across every ordered pair of patterns (any pattern can follow
    any other, itself included).

Timing model of the last rule: each obstacle row is passed in a lane that is empty there (no
move), holds a barrier (a jump, busy for JUMP_S) or a roll bar (a roll, busy for ROLL_S); a tall
block closes its lane. Between two rows the runner needs the first row's busy time plus LANE_S
for each lane it moves across (staying in a lane that is empty at the second row needs nothing).
"""
import json
import os
import sys

SLOTS = 31
SYMBOLS = {".": 0, "c": 1, "b": 2, "B": 3, "r": 4, "j": 5, "s": 6, "m": 7, "x": 8, "h": 9}
# What each item template (numbered as item_Pref below) is: its role and how the runner gets past
# it (jump, roll, or lane: it closes its lane). The game's table of item kinds decides this; the
# game tests run --check with the game's own view of its templates, which fails where this
# legend says otherwise.
KINDS = {1: ("coin", "none"), 2: ("obstacle", "jump"), 3: ("obstacle", "lane"), 4: ("obstacle", "roll"),
         5: ("power-up", "none"), 6: ("power-up", "none"), 7: ("power-up", "none"), 8: ("power-up", "none"),
         9: ("coin", "none")}
OBSTACLES = set()
POWER_UPS = set()
PASSES = {}
FLOOR = 32          # length of a floor; slot s of a floor lies at 0.5 + s
SPRINT_SPEED = 20   # units per second, the sprint power-up's speed
POWER_UP_CLEAR = 1.0  # seconds from a power-up to the next obstacle in its lane, at sprint speed
LANE_S, JUMP_S, ROLL_S = 0.3, 0.63, 0.88
# Level bands: starting speed and longest countdown; the director adds 0.5 every 300 units up to 20.
BANDS = [("levels 1-20", 9, 160), ("levels 21-30", 10, 200), ("levels 31-40", 11, 200)]


def band_top_speed(start, seconds, step=0.5, every=300, cap=20):
    """Speed the street reaches over a whole countdown of the band's longest level, plus three
    steps: sprints (20 units/s) cover ground faster than the plain ramp counts on (docs/levels.md
    measures top speeds two steps above it), and one step more to spare."""
    speed, t = start, 0.0
    while speed < cap:
        t += every / speed
        if t > seconds:
            break
        speed += step
    return min(cap, speed + 3 * step)

ITEM_PATTERNS = [
    ("coin lines", [
        "...............................",
        "...cccccccccc..................",
        "..................cccccccc.....",
    ]),
    ("high coins over a barrier, a block to dodge", [
        "...ccccc.......................",
        "........hhbhh....cccccccc......",
        "....................B..........",
    ]),
    ("roll bars left, a block in the middle", [
        "............r.......ccccccc....",
        "............r.........B........",
        ".........cccccccc..............",
    ]),
    ("block staircase", [
        "......B.....ccccc..............",
        "..cccc........B.....ccccc......",
        "......................B........",
    ]),
    ("magnet between dotted lines", [
        ".....c.c.c.c.c.c.c.c.c.c.c.....",
        "...............m...............",
        ".....c.c.c.c.c.c.c.c.c.c.c.....",
    ]),
    ("double jump over two barriers", [
        ".....j...ccccccccccccc.........",
        "............b.......b..........",
        ".........ccccccccccccc.........",
    ]),
    ("sprint into a coin line past a wall", [
        "............B..................",
        "............B..................",
        "......s...ccccccccccc..........",
    ]),
    ("multiplier and a long middle line", [
        "......x........................",
        "........cccccccccccccccccccc...",
        "...............................",
    ]),
    ("barrier and roll bar, then a double block", [
        "........b.....ccccccccc........",
        "........r.........B............",
        "..ccccc...........B............",
    ]),
    ("breather", [
        "...............................",
        "...............................",
        "...............................",
    ]),
    ("coin arcs over barriers", [
        "........hhbhh..................",
        "........hhbhh.......b..........",
        "...ccccc..........hhbhh........",
    ]),
    ("zigzag across the lanes", [
        "...cccc........cccc............",
        ".......cccc........cccc........",
        "...........cccc........cccc....",
    ]),
    ("roll-bar corridor", [
        "...............................",
        "...cc.r.ccccc.r.ccccc.r.cc.....",
        "......r.......r.......r........",
    ]),
    ("block slalom", [
        "....B.......ccc.....B..........",
        ".cc...cc....B...cc.......cc....",
        "....B.......ccc.....B..........",
    ]),
    ("double jump and hurdles", [
        "....j.....ccccc....ccccc.......",
        ".......hbh.....hbh.....hbh.....",
        "...............................",
    ]),
    ("barrier and block, then roll bar and block", [
        "......b...........B............",
        "...ccc.ccc........r.ccc........",
        "......B...........c............",
    ]),
    ("multiplier coin rain", [
        ".....ccccccccccccccc...........",
        "...x...........................",
        ".....ccccccccccccccc...........",
    ]),
    ("weave past a barrier row and a block row", [
        "..cccc..b.......cccc...........",
        "........b.............B........",
        "..........cccccc......B........",
    ]),
    ("sprint straight", [
        "...............................",
        "..s.ccccccccccccccccccccccccc..",
        "...............................",
    ]),
    ("roll, then jump with a high coin", [
        "...cc...r.......b.......cc.....",
        "...cc...r......hbh......cc.....",
        "...cc..........ccc......cc.....",
    ]),
]

BUILDING_PATTERNS = [
    ("mixed block", "12345612", "34561234"),
    ("pairs", "66225533", "11446622"),
    ("alternating", "51515151", "26262626"),
    ("valley", "43211234", "65433456"),
    ("plaza on the right", "33366333", "50505050"),
    ("thirds", "24624624", "13513513"),
    ("gap on the left", "15150015", "42424242"),
]


def use_kinds(kinds):
    """Sets the templates the rules see as obstacles and power-ups, and how each obstacle is passed."""
    OBSTACLES.clear()
    POWER_UPS.clear()
    PASSES.clear()
    for number, (role, way) in kinds.items():
        if role == "obstacle":
            OBSTACLES.add(number)
            PASSES[number] = way
        elif role == "power-up":
            POWER_UPS.add(number)


use_kinds(KINDS)


def cells(lane):
    if len(lane) != SLOTS:
        raise ValueError("a lane has %d slots, not %d: %r" % (len(lane), SLOTS, lane))
    return [SYMBOLS[ch] for ch in lane]


def check(name, lanes):
    """Returns a list of rule violations of one item pattern."""
    errors = []
    obstacle = [[v in OBSTACLES for v in lane] for lane in lanes]
    rows = sorted({s for lane in obstacle for s in range(SLOTS) if lane[s]})
    for s in rows:
        if s < 4 or s > 26:
            errors.append("obstacle in slot %d (only 4..26)" % s)
    for a, b in zip(rows, rows[1:]):
        if b - a < 8:
            errors.append("obstacle rows %d and %d are closer than 8 slots" % (a, b))
    for s in range(SLOTS):
        window = range(max(0, s - 3), min(SLOTS, s + 4))
        if not any(not any(lane[t] for t in window) for lane in obstacle):
            errors.append("no lane free of obstacles around slot %d" % s)
    flat = [v for lane in lanes for v in lane]
    if sum(v in POWER_UPS for v in flat) > 1:
        errors.append("more than one power-up")
    if sum(v != 0 for v in flat) > 35:
        errors.append("more than 35 items")
    return ["%s: %s" % (name, e) for e in errors]


def rows_of(lanes, offset=0):
    """Obstacle rows as (position, (cell of left, middle, right)), nearest first."""
    out = []
    for s in range(SLOTS):
        row = tuple(lane[s] for lane in lanes)
        if any(v in OBSTACLES for v in row):
            out.append((offset + s, row))
    return out


def busy(cell):
    """Seconds the way past one cell keeps the runner busy; None when the lane is closed."""
    way = PASSES.get(cell)
    if way == "lane":
        return None
    return {"jump": JUMP_S, "roll": ROLL_S}.get(way, 0.0)


def unreachable_row(rows, speed):
    """Position of the first row no lane of which can be reached in time, else None."""
    reach = None  # per lane: the way past the previous row ends in this lane
    last = None
    for pos, row in rows:
        now = [busy(c) is not None for c in row]
        if reach is not None:
            gap = (pos - last[0]) / speed
            now = [now[b] and any(reach[a] and ((a == b and row[b] not in OBSTACLES) or
                                                gap >= busy(last[1][a]) + LANE_S * abs(a - b) - 1e-9)
                                  for a in range(3)) for b in range(3)]
        if not any(now):
            return pos
        reach, last = now, (pos, row)
    return None


def check_power_ups(name, lanes, followers):
    """After each power-up the next obstacle in its lane is POWER_UP_CLEAR s away at sprint speed."""
    errors = []
    need = SPRINT_SPEED * POWER_UP_CLEAR
    for l, lane in enumerate(lanes):
        for p, v in enumerate(lane):
            if v not in POWER_UPS:
                continue
            near = [s for s in range(p + 1, SLOTS) if lane[s] in OBSTACLES and s - p < need]
            for fname, flanes in followers:
                near += [FLOOR + s for s in range(SLOTS) if flanes[l][s] in OBSTACLES and FLOOR + s - p < need]
                if near:
                    break
            if near:
                errors.append("%s: power-up in lane %d slot %d has an obstacle %d slots later (needs %d)" % (
                    name, l, p, min(near) - p, need))
    return errors


def check_reach(patterns):
    """The reachability rule inside each pattern and across every ordered pair."""
    errors = []
    for band, start, seconds in BANDS:
        speed = band_top_speed(start, seconds)
        for name, lanes in patterns:
            at = unreachable_row(rows_of(lanes), speed)
            if at is not None:
                errors.append("%s: at %g (%s) no lane past slot %d can be reached in time" % (name, speed, band, at))
        for an, al in patterns:
            for bn, bl in patterns:
                at = unreachable_row(rows_of(al) + rows_of(bl, FLOOR), speed)
                if at is not None and at >= FLOOR:
                    errors.append("%s then %s: at %g (%s) no lane past slot %d of the second can be reached in time"
                                  % (an, bn, speed, band, at - FLOOR))
    return errors


def check_all(parsed):
    """Every rule over named item patterns (any can follow any other)."""
    errors = []
    for name, c in parsed:
        errors += check(name, c)
        errors += check_power_ups(name, c, parsed)
    return errors + check_reach(parsed)


def check_file(path):
    """--check FILE: the rules over the item kinds and patterns of a JSON file (as the game tests
    write it: {"kinds": {"N": {"role": ..., "pass": ...}}, "patterns": [{"name": ..., "lanes":
    [left, middle, right]}]}); the legend above must agree with those kinds. Writes nothing."""
    with open(path) as f:
        doc = json.load(f)
    kinds = {int(n): (k["role"], k["pass"]) for n, k in doc["kinds"].items()}
    errors = []
    for n in sorted(set(kinds) | set(KINDS)):
        if kinds.get(n) != KINDS.get(n):
            errors.append("item template %d: the game says %s, the legend says %s" % (
                n, "/".join(kinds.get(n, ("nothing",))), "/".join(KINDS.get(n, ("nothing",)))))
    parsed = []
    for p in doc["patterns"]:
        if len(p["lanes"]) != 3 or any(len(lane) != SLOTS for lane in p["lanes"]):
            errors.append("%s: not three lanes of %d slots" % (p["name"], SLOTS))
        elif any(v != 0 and v not in kinds for lane in p["lanes"] for v in lane):
            errors.append("%s: names an item template that is not there" % p["name"])
        else:
            parsed.append((p["name"], p["lanes"]))
    use_kinds(kinds)
    errors += check_all(parsed)
    use_kinds(KINDS)
    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1
    print("%d item patterns are fair" % len(parsed))
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        return check_file(sys.argv[2])
    if len(sys.argv) != 1:
        print("usage: %s [--check FILE]" % sys.argv[0], file=sys.stderr)
        return 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    patterns_item = []
    errors = []
    parsed = [(name, [cells(lane) for lane in lanes]) for name, lanes in ITEM_PATTERNS]
    for name, c in parsed:
        patterns_item.append({"itemType_Left": c[0], "itemType_Middle": c[1], "itemType_Right": c[2]})
    errors += check_all(parsed)
    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1
    patterns_building = [
        {"stateBuilding_Left": [int(ch) for ch in left], "stateBuilding_Right": [int(ch) for ch in right]}
        for _, left, right in BUILDING_PATTERNS
    ]
    track = {
        "name": "Track",
        "components": {
            "PatternSystem": {
                "defaultPosBuilding_Left": [[-7, 0, 2 + 4 * j] for j in range(8)],
                "defaultPosBuilding_Right": [[7, 0, 2 + 4 * j] for j in range(8)],
                "defaultPosItem_Left": [[-1.8, 0, 0.5 + s] for s in range(SLOTS)],
                "defaultPosItem_Middle": [[0, 0, 0.5 + s] for s in range(SLOTS)],
                "defaultPosItem_Right": [[1.8, 0, 0.5 + s] for s in range(SLOTS)],
                "building_Pref": ["template:Building_Brick5", "template:Building_Cream7",
                                  "template:Building_Glass9", "template:Building_Shop11",
                                  "template:Building_Tower13", "template:Building_Corner6"],
                "item_Pref": ["template:Item_Coin", "template:Item_Barrier", "template:Item_Block",
                              "template:Item_RollBar", "template:Item_DoubleJump", "template:Item_Sprint",
                              "template:Item_Magnet", "template:Item_Multiply", "template:Item_HighCoin"],
                "spawnObj_Pref": "template:SpawnMarker",
                "floor_Pref": "template:Floor",
                "patternBuilding": patterns_building,
                "patternItem": patterns_item,
            }
        },
    }
    platform = {
        "name": "StartPlatform",
        "components": {"BoxCollider": {"center": [0, -0.5, 1], "size": [9, 1, 62]}},
        "children": [{
            "name": "Street",
            "position": [0, 0, -30],
            "components": {"MeshRenderer": {"mesh": "mesh_platform", "material": "mat_street"}},
        }],
    }
    out = os.path.join(root, "content", "scenes", "gameplay", "track.json")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write(render({"entities": [track, platform]}) + "\n")
    print("wrote %s: %d item patterns, %d building patterns" % (
        os.path.relpath(out, root), len(patterns_item), len(patterns_building)))
    return 0


def render(doc, indent=0):
    """JSON with every list of numbers (or of number triples) on one line, so tables read as rows."""
    pad = "  " * indent
    if isinstance(doc, dict):
        items = ["%s  %s: %s" % (pad, json.dumps(k), render(v, indent + 1)) for k, v in doc.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(doc, list):
        flat = all(not isinstance(v, (dict, list)) for v in doc)
        triples = all(isinstance(v, list) and all(not isinstance(w, (dict, list)) for w in v) for v in doc)
        if flat or triples:
            return json.dumps(doc, separators=(", ", ": "))
        items = ["%s  %s" % (pad, render(v, indent + 1)) for v in doc]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(doc)


if __name__ == "__main__":
    sys.exit(main())

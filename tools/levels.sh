#!/usr/bin/env bash
# Plays every level with the autopilot on N seeds (default 20) and writes the levels table
# (docs/levels.md) and its difficulty chart (docs/levels.png).
#   tools/levels.sh [SEEDS] [--reaction S]
#   tools/levels.sh --shapes 1080x2400,1170x2532,720x1600 [SEEDS] [--reaction S]
# Runs one headless game per level and seed, as many at once as there are cores (JOBS=N sets
# fewer). Contacts the bot could not have avoided are kept as replays in build/levels/ (named in
# the table). With --shapes the same games run at each screen size (the camera frames the street
# for the shape, and the bot sees what that framing shows) and only the screen-shapes table at the
# end of docs/levels.md is written (default 10 seeds); the levels table stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
if [ "${1:-}" = "--shapes" ]; then
  SHAPES=${2:?--shapes takes WxH[,WxH...]}
  SEEDS=${3:-10}
  shift 3 || shift $#
  EXTRA=("$@")
  bash scripts/setup.sh
  [ -x build/lanerunner ] || bash scripts/build.sh >/dev/null
  OUT=build/levels-shapes
  rm -rf "$OUT"
  mkdir -p "$OUT"
  export OUT EXTRA_ARGS="${EXTRA[*]:-}"
  start=$(date +%s)
  for shape in ${SHAPES//,/ }; do
    for level in $(seq 1 40); do
      for seed in $(seq 1 "$SEEDS"); do echo "$shape $level $seed"; done
    done
  done | xargs -P "$JOBS" -n 3 sh -c '
    tag="$OUT/$0-l$1-s$2"
    build/lanerunner --headless --autopilot --size "$0" --level "$1" --seed "$2" $EXTRA_ARGS \
      --settings "$tag.settings" --record "$tag.replay.txt" >"$tag.out" 2>"$tag.err" ||
      echo "levels: $0 level $1 seed $2 exited with $?" >&2
    grep "^{" "$tag.out" | tail -n 1 >"$tag.json" || true
    rm -f "$tag.settings" "$tag.settings".* "$tag.replay.txt"'
  echo "levels: $(( $(echo "${SHAPES//,/ }" | wc -w) * 40 * SEEDS )) runs in $(( $(date +%s) - start )) s"
  python3 - "$OUT" "$SEEDS" "$SHAPES" "${EXTRA[*]:-}" <<'PY'
import glob, json, os, re, sys
out, seeds, shapes, extra = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(","), sys.argv[4]
lines = ["## Screen shapes", "",
         "Written by `tools/levels.sh --shapes %s %d%s`: every level on seeds 1 to %d at each screen size "
         "(the camera frames the street for the shape, the autopilot sees what that framing shows). "
         "*Clean* counts runs won on the first try with no contact; *contacts* is their sum over all runs."
         % (",".join(shapes), seeds, " " + extra if extra else "", seeds), "",
         "| screen | runs | won | clean | contacts | tries (most) | contacts no command could have avoided |",
         "|---|---:|---:|---:|---:|---:|---:|"]
for shape in shapes:
    rs = []
    for path in glob.glob(os.path.join(out, shape + "-l*-s*.json")):
        text = open(path).read().strip()
        if text:
            rs.append(json.loads(text))
    won = sum(r["won"] for r in rs)
    clean = sum(r["won"] and r["contacts"] == 0 and r["tries"] == 1 for r in rs)
    lines.append("| %s | %d | %d | %d | %d | %d | %d |" % (
        shape.replace("x", " x "), len(rs), won, clean, sum(r["contacts"] for r in rs),
        max([r["tries"] for r in rs] or [0]), sum(r["forcedContacts"] for r in rs)))
    for r in sorted(rs, key=lambda r: (r["level"], r["seed"])):
        if r["contacts"] or not r["won"]:
            print("levels: %s level %d seed %d: won %s, tries %d, contacts %d" % (
                shape, r["level"], r["seed"], r["won"], r["tries"], r["contacts"]))
lines.append("")
doc = open("docs/levels.md").read()
i = doc.find("\n## Screen shapes")
doc = (doc[:i] if i >= 0 else doc).rstrip("\n") + "\n\n" + "\n".join(lines)
open("docs/levels.md", "w").write(doc)
print("\n".join(lines[6:]))
PY
  exit 0
fi
SEEDS=${1:-20}
shift || true
EXTRA=("$@")

# gnuplot draws the chart; installed like the project's other packages.
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "levels: installing gnuplot-nox"
  . scripts/apt.sh
  lr_apt_get update -qq
  lr_apt_get install -y -qq gnuplot-nox
fi
bash scripts/setup.sh
[ -x build/lanerunner ] || bash scripts/build.sh >/dev/null

OUT=build/levels
rm -rf "$OUT"
mkdir -p "$OUT"
export OUT EXTRA_ARGS="${EXTRA[*]:-}"
start=$(date +%s)
for level in $(seq 1 40); do
  for seed in $(seq 1 "$SEEDS"); do echo "$level $seed"; done
done | xargs -P "$JOBS" -n 2 sh -c '
  tag="$OUT/l$0-s$1"
  build/lanerunner --headless --autopilot --level "$0" --seed "$1" $EXTRA_ARGS --settings "$tag.settings" \
    --record "$tag.replay.txt" >"$tag.out" 2>"$tag.err" || echo "levels: level $0 seed $1 exited with $?" >&2
  grep "^{" "$tag.out" | tail -n 1 >"$tag.json" || true
  rm -f "$tag.settings" "$tag.settings".* "$tag.replay.txt"'
echo "levels: $((40 * SEEDS)) runs in $(( $(date +%s) - start )) s"

python3 - "$OUT" "$SEEDS" "${EXTRA[*]:-}" <<'PY'
import glob, json, os, statistics, sys
out, seeds, extra = sys.argv[1], int(sys.argv[2]), sys.argv[3]
runs = {}
for path in glob.glob(os.path.join(out, "*.json")):
    text = open(path).read().strip()
    if text:
        r = json.loads(text)
        runs.setdefault(r["level"], []).append(r)

def med(xs):
    return statistics.median(xs) if xs else 0

rows = [runs.get(level, []) for level in range(1, 41)]
gate = all(len(rs) == seeds and all(r["won"] and r["tries"] <= 2 for r in rs) for rs in rows)
lines = []
lines.append("# Levels: the autopilot on every level")
lines.append("")
lines.append("Written by `tools/levels.sh` (%d seeds a level%s): the autopilot plays each level headless, "
             "seeing only what the camera shows and acting on what it saw %s s ago, at most one command "
             "every 0.1 s. *Won* counts seeds won with at least one try to spare (two tries or fewer of the "
             "three); *tries* and *contacts* are the most any seed needed; coins, the gaps between required "
             "actions (the moments the runner meets a row that asks for a jump, a roll or a lane change) "
             "and the top speed (the street's own, outside sprints) are medians over the seeds, except "
             "the shortest gap, the least of any seed."
             % (seeds, ", " + extra if extra else "", extra.split()[-1] if "--reaction" in extra else "0.25"))
lines.append("")
lines.append("A level sets only the starting speed (9, 10 or 11 by band) and the countdown, and the seed "
             "draws the street; levels of one band with the same countdown (28 to 30, 31 to 40) "
             "therefore play the same street on a seed and show the same figures.")
lines.append("")
lines.append("Every level won on every seed with a try to spare: **%s**." % ("yes" if gate else "no"))
lines.append("")
lines.append("![Difficulty by level](levels.png)")
lines.append("")
lines.append("| level | won | tries (most) | contacts (most) | coins | required actions a minute | shortest gap s | median gap s | top speed |")
lines.append("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
timemax = [60, 70, 75, 80, 85, 90, 95, 100, 105, 110, 115, 120, 125, 130, 135, 140, 145, 150, 155, 160,
           165, 170, 175, 180, 185, 190, 195] + [200] * 13
data = []
for level, rs in zip(range(1, 41), rows):
    if not rs:
        lines.append("| %d | no runs | | | | | | | |" % level)
        continue
    spare = sum(r["won"] and r["tries"] <= 2 for r in rs)
    apm = med([r["requiredActions"] / (timemax[level - 1] / 60.0) for r in rs])
    shortest = min(r["shortestGap"] for r in rs)
    median_gap = med([r["medianGap"] for r in rs])
    lines.append("| %d | %d/%d | %d | %d | %d | %.1f | %.2f | %.2f | %.1f |" % (
        level, spare, len(rs), max(r["tries"] for r in rs), max(r["contacts"] for r in rs),
        med([r["coins"] for r in rs]), apm, shortest, median_gap, med([r["topSpeed"] for r in rs])))
    data.append((level, apm, median_gap, med([r["topSpeed"] for r in rs])))
lines.append("")
forced = [(r["level"], r["seed"], f) for rs in rows for r in rs for f in r["forcedContactFrames"]]
if forced:
    lines.append("Contacts no command could have avoided (level, seed, frame; replays in build/levels/):")
    lines.append("")
    for level, seed, frame in sorted(forced):
        lines.append("- level %d, seed %d, frame %d" % (level, seed, frame))
else:
    lines.append("No run met a contact that no command seen in time could have avoided.")
lines.append("")
# The screen-shapes table (tools/levels.sh --shapes) stays at the end.
old = open("docs/levels.md").read() if os.path.exists("docs/levels.md") else ""
keep = old.find("\n## Screen shapes")
open("docs/levels.md", "w").write("\n".join(lines) + (old[keep:] if keep >= 0 else ""))
with open(os.path.join(out, "chart.dat"), "w") as f:
    for row in data:
        f.write("%d %.3f %.3f %.2f\n" % row)
print("levels: wrote docs/levels.md (gate %s)" % ("met" if gate else "NOT met"))
PY

gnuplot <<EOF
set terminal pngcairo size 1200,560 font "DejaVu Sans,11" noenhanced
set output "docs/levels.png"
set title "Difficulty by level: required actions a minute and the top speed (autopilot, median of the seeds)"
set xlabel "level"
set ylabel "required actions a minute (median over seeds)"
set y2label "top speed, units/s"
set ytics nomirror
set y2tics
set yrange [0:*]
set y2range [0:20]
set xrange [0.5:40.5]
set xtics 1,1,40 font ",9"
set grid ytics
set key top left
set style fill solid 0.6
set boxwidth 0.7
plot "$OUT/chart.dat" using 1:2 with boxes lc rgb "#4a7fc1" title "required actions a minute", \
     "" using 1:4 axes x1y2 with linespoints lw 2 pt 7 lc rgb "#d9534f" title "top speed (right axis)"
EOF
echo "levels: wrote docs/levels.png"

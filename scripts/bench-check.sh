#!/usr/bin/env bash
# Regression gate on the cost of a run frame, two short callgrind runs compared with
# bench/baseline.json. Instruction counts repeat exactly from run to run, so a 5 % margin is a real
# change, not noise.
#   play:   real play, level 1 replayed from tools/scripts/level1.txt (frames 601 to 3600: the
#           runner running, lane changes, jumps, rolls, coins spinning and collected)
#   magnet: the driven bench scene (speed 20, magnet on, lanes changed every half second)
#   start:  a headless start to the first menu frame (the content's start-up check included),
#           instructions of the whole process; gated at its own margin (the content grows with
#           the game) and never above 120 M
#
#   scripts/bench-check.sh [BUILD_DIR]            check (exit 1 on a regression)
#   scripts/bench-check.sh [BUILD_DIR] --update   write the measured figures as the new baseline
#
# BUILD_DIR defaults to build. Instruction counts hold for the build type and compiler the baseline
# names: built otherwise, the check says so and skips the instruction gate (allocation counts are
# still checked) rather than compare unlike figures.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="build"
update=0
for a in "$@"; do
    case "$a" in
    --update) update=1 ;;
    -h | --help)
        sed -n '2,14p' "$0"
        exit 0
        ;;
    *) build="$a" ;;
    esac
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac
baseline="$root/bench/baseline.json"
exe="$build/bench_run_frame"
replay="$root/tools/scripts/level1.txt"
play_first=601
play_frames=3000
magnet_frames=240

command -v valgrind >/dev/null || { echo "bench-check: valgrind is not installed" >&2; exit 2; }
[ -x "$exe" ] || { echo "bench-check: $exe not found (build the benchmarks first)" >&2; exit 2; }

build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
compiler_version="$("${compiler:-c++}" -dumpfullversion 2>/dev/null || echo unknown)"
compiler_id="$(basename "${compiler:-c++}")-$compiler_version"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# measure NAME FRAMES ARGS...: sets ${NAME}_ir (instructions per frame), ${NAME}_allocs, ${NAME}_line.
measure() {
    local name="$1" frames="$2"
    shift 2
    valgrind --tool=callgrind --collect-atstart=no --instr-atstart=no \
        --callgrind-out-file="$tmp/$name.out" "$exe" --callgrind-frames "$frames" "$@" \
        >"$tmp/$name.stdout" 2>"$tmp/$name.stderr" || {
        echo "bench-check: the $name callgrind run failed:" >&2
        cat "$tmp/$name.stderr" >&2
        exit 2
    }
    local dump total line allocs
    dump="$(ls "$tmp/$name.out".* 2>/dev/null | head -n1)"
    [ -n "$dump" ] || { echo "bench-check: callgrind wrote no dump of the $name frames" >&2; exit 2; }
    total="$(sed -n 's/^summary: //p' "$dump" | head -n1)"
    line="$(grep '^frames ' "$tmp/$name.stdout" || true)"
    allocs="$(echo "$line" | awk '{for (i = 1; i < NF; ++i) if ($i == "allocs") print $(i + 1)}')"
    [ -n "$total" ] && [ -n "$allocs" ] || { echo "bench-check: could not read the $name figures" >&2; exit 2; }
    printf -v "${name}_ir" '%s' "$((total / frames))"
    printf -v "${name}_allocs" '%s' "$allocs"
    printf -v "${name}_line" '%s' "$line"
}

measure play "$play_frames" --replay "$replay" --first "$play_first"
measure magnet "$magnet_frames"

# The headless start: every instruction of the process (both threads), start to exit.
game="$build/lanerunner"
[ -x "$game" ] || { echo "bench-check: $game not found" >&2; exit 2; }
valgrind --tool=callgrind --callgrind-out-file="$tmp/start.out" "$game" --headless --frames 1 \
    --settings "$tmp/start-settings.txt" >"$tmp/start.stdout" 2>"$tmp/start.stderr" || {
    echo "bench-check: the start callgrind run failed:" >&2
    cat "$tmp/start.stderr" >&2
    exit 2
}
start_ir="$(sed -n 's/^summary: //p' "$tmp/start.out" | head -n1)"
[ -n "$start_ir" ] || { echo "bench-check: could not read the start figure" >&2; exit 2; }
start_cap=120000000

echo "play:   $play_ir instructions per frame (mean of $play_frames frames of level-1 play), $play_allocs heap allocations"
echo "        $play_line"
echo "magnet: $magnet_ir instructions per frame (mean of $magnet_frames steady frames), $magnet_allocs heap allocations"
echo "        $magnet_line"
echo "start:  $start_ir instructions (headless start to the first menu frame)"
echo "build:  ${build_type:-?} $compiler_id"

if [ "$update" = 1 ]; then
    cat >"$baseline" <<EOF
{
  "what": "bench_run_frame under callgrind: --replay level1.txt --first $play_first --callgrind-frames $play_frames (play), --callgrind-frames $magnet_frames (magnet); lanerunner --headless --frames 1 under callgrind, the whole process (start)",
  "build_type": "${build_type}",
  "compiler": "${compiler_id}",
  "play_frames": $play_frames,
  "play_instructions_per_frame": $play_ir,
  "play_allocations_in_window": $play_allocs,
  "magnet_frames": $magnet_frames,
  "magnet_instructions_per_frame": $magnet_ir,
  "magnet_allocations_in_window": $magnet_allocs,
  "margin": 0.05,
  "start_instructions": $start_ir,
  "start_margin": 0.10
}
EOF
    echo "bench-check: baseline written to bench/baseline.json"
    exit 0
fi

[ -f "$baseline" ] || { echo "bench-check: no baseline; run with --update first" >&2; exit 2; }
field() { sed -n "s/^ *\"$1\": *\"\{0,1\}\([^\",]*\)\"\{0,1\},\{0,1\}$/\1/p" "$baseline" | head -n1; }
base_type="$(field build_type)"
base_compiler="$(field compiler)"
margin="$(field margin)"

if [ "$(field play_frames)" != "$play_frames" ] || [ "$(field magnet_frames)" != "$magnet_frames" ]; then
    echo "bench-check: the baseline was measured over other windows; write a new one with --update" >&2
    exit 2
fi

gate_instructions=1
if [ "$base_type" != "$build_type" ] || [ "$base_compiler" != "$compiler_id" ]; then
    echo "bench-check: the baseline's instruction counts are for $base_type $base_compiler; this build is" \
        "${build_type:-?} $compiler_id: instruction gate skipped (allocations still checked)"
    gate_instructions=0
fi

status=0
# check NAME: the instruction and allocation gates of one run.
check() {
    local name="$1" ir_var="${1}_ir" allocs_var="${1}_allocs"
    local ir="${!ir_var}" allocs="${!allocs_var}"
    local base_ir base_allocs limit floor
    base_ir="$(field "${name}_instructions_per_frame")"
    base_allocs="$(field "${name}_allocations_in_window")"
    if [ "$gate_instructions" = 1 ]; then
        limit="$(awk -v b="$base_ir" -v m="$margin" 'BEGIN { printf "%d", b * (1 + m) }')"
        floor="$(awk -v b="$base_ir" -v m="$margin" 'BEGIN { printf "%d", b * (1 - m) }')"
        if [ "$ir" -gt "$limit" ]; then
            echo "bench-check: REGRESSION ($name): $ir instructions per frame, baseline $base_ir (limit $limit)" >&2
            status=1
        elif [ "$ir" -lt "$floor" ]; then
            echo "bench-check: $name: $ir is well under the baseline $base_ir: lock the gain in with --update"
        else
            echo "bench-check: $name ok: $ir instructions per frame (baseline $base_ir, limit $limit)"
        fi
    fi
    if [ "$allocs" -gt "$base_allocs" ]; then
        echo "bench-check: REGRESSION ($name): $allocs heap allocations in the window, baseline $base_allocs" >&2
        status=1
    fi
}
check play
check magnet
if [ "$gate_instructions" = 1 ]; then
    base_start="$(field start_instructions)"
    start_margin="$(field start_margin)"
    if [ -z "$base_start" ]; then
        echo "bench-check: the baseline has no start figure; write a new one with --update" >&2
        status=1
    else
        limit="$(awk -v b="$base_start" -v m="$start_margin" -v c="$start_cap" \
            'BEGIN { l = b * (1 + m); if (l > c) l = c; printf "%d", l }')"
        if [ "$start_ir" -gt "$limit" ]; then
            echo "bench-check: REGRESSION (start): $start_ir instructions, baseline $base_start (limit $limit)" >&2
            status=1
        else
            echo "bench-check: start ok: $start_ir instructions (baseline $base_start, limit $limit)"
        fi
    fi
fi
[ "$status" = 0 ] && echo "bench-check: ok"
exit "$status"

#!/usr/bin/env bash
# Regression gate on the cost of a steady-state run frame: one short callgrind run of the real run
# scene (bench_run_frame --callgrind-frames), compared with bench/baseline.json. Instruction counts
# repeat exactly from run to run, so a 5 % margin is a real change, not noise.
#
#   scripts/bench-check.sh [BUILD_DIR]            check (exit 1 on a regression)
#   scripts/bench-check.sh [BUILD_DIR] --update   write the measured figures as the new baseline
#
# BUILD_DIR defaults to build. The baseline holds for the build type and compiler it names; in
# another configuration the check says so and stops (exit 2) rather than compare unlike figures.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="build"
update=0
for a in "$@"; do
    case "$a" in
    --update) update=1 ;;
    -h | --help)
        sed -n '2,11p' "$0"
        exit 0
        ;;
    *) build="$a" ;;
    esac
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac
baseline="$root/bench/baseline.json"
exe="$build/bench_run_frame"
frames=240

command -v valgrind >/dev/null || { echo "bench-check: valgrind is not installed" >&2; exit 2; }
[ -x "$exe" ] || { echo "bench-check: $exe not found (build the benchmarks first)" >&2; exit 2; }

build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
compiler="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
compiler_version="$("${compiler:-c++}" -dumpfullversion 2>/dev/null || echo unknown)"
compiler_id="$(basename "${compiler:-c++}")-$compiler_version"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
valgrind --tool=callgrind --collect-atstart=no --instr-atstart=no \
    --callgrind-out-file="$tmp/cg.out" "$exe" --callgrind-frames "$frames" >"$tmp/stdout" 2>"$tmp/stderr" || {
    echo "bench-check: the callgrind run failed:" >&2
    cat "$tmp/stderr" >&2
    exit 2
}
dump="$(ls "$tmp"/cg.out.* 2>/dev/null | head -n1)"
[ -n "$dump" ] || { echo "bench-check: callgrind wrote no dump of the measured frames" >&2; exit 2; }
total="$(sed -n 's/^summary: //p' "$dump" | head -n1)"
summary_line="$(grep '^frames ' "$tmp/stdout" || true)"
allocs="$(echo "$summary_line" | awk '{for (i = 1; i < NF; ++i) if ($i == "allocs") print $(i + 1)}')"
[ -n "$total" ] && [ -n "$allocs" ] || { echo "bench-check: could not read the figures" >&2; exit 2; }
per_frame=$((total / frames))

echo "run frame: $per_frame instructions per frame (mean of $frames steady-state frames), $allocs heap allocations"
echo "window:    $summary_line"
echo "build:     ${build_type:-?} $compiler_id"

if [ "$update" = 1 ]; then
    cat >"$baseline" <<EOF
{
  "what": "bench_run_frame --callgrind-frames $frames under callgrind: steady-state run frames",
  "build_type": "${build_type}",
  "compiler": "${compiler_id}",
  "frames": $frames,
  "instructions_per_frame": $per_frame,
  "allocations_in_window": $allocs,
  "margin": 0.05
}
EOF
    echo "bench-check: baseline written to bench/baseline.json"
    exit 0
fi

[ -f "$baseline" ] || { echo "bench-check: no baseline; run with --update first" >&2; exit 2; }
field() { sed -n "s/^ *\"$1\": *\"\{0,1\}\([^\",]*\)\"\{0,1\},\{0,1\}$/\1/p" "$baseline" | head -n1; }
base_ir="$(field instructions_per_frame)"
base_allocs="$(field allocations_in_window)"
base_frames="$(field frames)"
base_type="$(field build_type)"
base_compiler="$(field compiler)"
margin="$(field margin)"

if [ "$base_type" != "$build_type" ] || [ "$base_compiler" != "$compiler_id" ] || [ "$base_frames" != "$frames" ]; then
    echo "bench-check: the baseline is for $base_type $base_compiler ($base_frames frames); this build is" \
        "${build_type:-?} $compiler_id: compare in the baseline's configuration or --update" >&2
    exit 2
fi

limit="$(awk -v b="$base_ir" -v m="$margin" 'BEGIN { printf "%d", b * (1 + m) }')"
floor="$(awk -v b="$base_ir" -v m="$margin" 'BEGIN { printf "%d", b * (1 - m) }')"
status=0
if [ "$per_frame" -gt "$limit" ]; then
    echo "bench-check: REGRESSION: $per_frame instructions per frame, baseline $base_ir (limit $limit)" >&2
    status=1
elif [ "$per_frame" -lt "$floor" ]; then
    echo "bench-check: $per_frame is well under the baseline $base_ir: lock the gain in with --update"
fi
if [ "$allocs" -gt "$base_allocs" ]; then
    echo "bench-check: REGRESSION: $allocs heap allocations in the window, baseline $base_allocs" >&2
    status=1
fi
[ "$status" = 0 ] && echo "bench-check: ok (baseline $base_ir, limit $limit; allocations at most $base_allocs)"
exit "$status"

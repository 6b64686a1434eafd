#!/usr/bin/env bash
# Long soak: each level band (levels 1, 25 and 35) plays headless for at least an hour of checked
# game time at 60 frames a second under random but legal input, every frame checked (see
# tests/scenario/SoakTest.cpp). The three bands run side by side; their figures and any failure
# are printed at the end, and the exit code is non-zero if any band failed.
# Usage: scripts/soak.sh [FRAMES] [SEED]   (default 230000 frames: an hour of play plus loading and
# pauses; $LR_SOAK_BUILD_DIR, default build-soak)
set -euo pipefail
cd "$(dirname "$0")/.."
FRAMES=${1:-230000}
SEED=${2:-7}
BUILD_DIR=${LR_SOAK_BUILD_DIR:-build-soak}
bash scripts/setup.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLR_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target lanerunner lr_scenario_tests

# An hour of game time is asked for only when the run is long enough to hold one.
MIN_SECONDS=0
if (( FRAMES >= 216000 )); then MIN_SECONDS=3600; fi
LOGS=$BUILD_DIR/soak-logs
mkdir -p "$LOGS"
pids=()
start=$(date +%s)
for level in 1 25 35; do
    LR_SOAK_FRAMES=$FRAMES LR_SOAK_SEED=$SEED LR_SOAK_MIN_SECONDS=$MIN_SECONDS \
        "$BUILD_DIR/lr_scenario_tests" --gtest_filter="Bands/Soak.*/Level$level" >"$LOGS/level$level.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
done
echo "== soak: $FRAMES frames per band, seed $SEED, $(( $(date +%s) - start )) s of wall time"
for level in 1 25 35; do
    grep -E "^level $level:|Failure|frame [0-9]+:|OK \]|FAILED \]" "$LOGS/level$level.log" | grep -v "^\[  FAILED  \] 1 test" || true
done
exit $status

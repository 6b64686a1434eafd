#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a number of executions.
# Usage: scripts/fuzz.sh [RUNS] [extra libFuzzer options...]   (default 1000000 runs)
# Builds into build-fuzz (or $LR_FUZZ_BUILD_DIR); new inputs found go to BUILD/corpus/NAME, the
# committed seeds in tests/fuzz/corpus/NAME are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-1000000}
shift || true
BUILD_DIR=${LR_FUZZ_BUILD_DIR:-build-fuzz}

# Instrument every library, not only the target's own file, so the fuzzer sees the coverage of
# the code under test and the sanitizers check it.
FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DLR_FUZZ=ON -DLR_BUILD_TESTS=OFF -DLR_BUILD_BENCH=OFF \
    -DLR_WITH_SDL=ON -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" >/dev/null

targets=()
for src in tests/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"

# Targets write scratch files; a memory-backed folder keeps fsync cheap.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

for t in "${targets[@]}"; do
    name=${t%Fuzz}
    seeds=tests/fuzz/corpus/${name,,}
    work=$BUILD_DIR/corpus/${name,,}
    mkdir -p "$work"
    dirs=("$work")
    [[ -d "$seeds" ]] && dirs+=("$seeds")
    echo "== $t: $RUNS runs"
    "$BUILD_DIR/$t" -runs="$RUNS" -print_final_stats=1 "$@" "${dirs[@]}"
done

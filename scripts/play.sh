#!/usr/bin/env bash
# Builds the game and starts it in a window (extra arguments go to the game).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/lanerunner "$@"

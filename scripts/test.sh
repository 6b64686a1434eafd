#!/usr/bin/env bash
# Builds everything and runs every test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd "${LR_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)"

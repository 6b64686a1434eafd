#!/usr/bin/env bash
# Builds everything and runs every test suite through CTest, then the browser build's tests when
# Chromium is installed (scripts/test-web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
(cd "${LR_BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)")
# The browser build's tests, where a browser is installed (CI installs one: LR_WEB_TESTS=1).
if [ "${LR_WEB_TESTS:-0}" = 1 ]; then
    bash scripts/test-web.sh --install-browser
elif command -v chromium >/dev/null; then
    bash scripts/test-web.sh
fi

#!/usr/bin/env bash
# The browser build's tests: builds it (scripts/web.sh build), installs the test driver
# (playwright-core from npm, into tests/web), then runs the wasm-against-native trace check and
# the browser tests in the system's Chromium. Needs the native build (scripts/build.sh) for the
# trace check. With --install-browser, Debian's Chromium is installed when missing; without it
# the browser tests skip themselves when there is no Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --install-browser ] && ! dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "install ok installed"; then
    . scripts/apt.sh
    echo "test-web: installing chromium"
    lr_apt_get update -qq
    lr_apt_get install -y -qq chromium
fi
start=$(date +%s)
bash scripts/web.sh build
if [ ! -d tests/web/node_modules/playwright-core ] || [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
    # The browser comes from Debian: never let the driver download one.
    (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
cd tests/web
status=0
node --test --test-concurrency=1 --test-timeout=600000 serve.test.mjs determinism.test.mjs page.test.mjs app.test.mjs || status=$?
echo "test-web: $(( $(date +%s) - start )) s"
exit $status

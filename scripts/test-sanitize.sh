#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan (or
# $LR_ASAN_BUILD_DIR) and runs every test suite there. Any sanitizer report fails the run.
# Extra arguments go to ctest instead of the default two passes (e.g. -R Content).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${LR_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLR_SANITIZE=ON -DLR_WITH_SDL=ON -DLR_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

# Leak checking needs ptrace-like access that some containers deny; when LeakSanitizer cannot
# run at all, fall back to checking without it rather than failing every test.
leaks=1
if ! ASAN_OPTIONS=detect_leaks=1 "$BUILD_DIR/lanerunner" --help >/dev/null 2>&1; then
    echo "test-sanitize: LeakSanitizer does not work here; running without leak checks"
    leaks=0
fi
common="abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Long scenarios shorten themselves here: the sanitizers slow the game several times over.
export LR_SANITIZED=1

# Tests that open the window backend load the system's OpenGL driver, which keeps allocations
# to the end and unloads itself first, so its leaks cannot even be named: those run with every
# check but the leak check.
WINDOW_TESTS='^OffscreenRender\.'
cd "$BUILD_DIR"
if [ $# -gt 0 ]; then
    ASAN_OPTIONS="detect_leaks=$leaks:$common" exec ctest --output-on-failure -j "$(nproc)" "$@"
fi
status=0
ASAN_OPTIONS="detect_leaks=$leaks:$common" ctest --output-on-failure -j "$(nproc)" -E "$WINDOW_TESTS" || status=1
ASAN_OPTIONS="detect_leaks=0:$common" ctest --output-on-failure -R "$WINDOW_TESTS" || status=1
exit $status

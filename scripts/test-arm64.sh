#!/usr/bin/env bash
# Cross-compiles the engine, the game and the test suites for aarch64 Linux (Debian's
# g++-aarch64-linux-gnu, cmake/aarch64-linux-gnu.cmake, googletest built from Debian's source
# package) and runs every suite under qemu-aarch64; then checks that a headless trace is byte for
# byte the same on aarch64 as on this machine.
#
#   scripts/test-arm64.sh [--no-install]
#
# Builds into build-arm64/ (the x86-64 trace comes from build/, built by scripts/build.sh if missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
start=$(date +%s)

need=()
command -v aarch64-linux-gnu-g++ >/dev/null || need+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || need+=(qemu-user)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
if [ "${#need[@]}" -gt 0 ]; then
    if [ "${1:-}" = --no-install ]; then
        echo "test-arm64: missing ${need[*]}" >&2
        exit 2
    fi
    . "$root/scripts/apt.sh"
    lr_apt_get install -y "${need[@]}"
fi

sysroot=/usr/aarch64-linux-gnu
out="$root/build-arm64"
mkdir -p "$out"
# The scenario tests start the game as a process of its own: through the emulator.
cat >"$out/lanerunner-qemu" <<WRAP
#!/bin/sh
exec qemu-aarch64 -L $sysroot "$out/lanerunner" "\$@"
WRAP
chmod +x "$out/lanerunner-qemu"

cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLR_WITH_SDL=OFF -DLR_BUILD_BENCH=OFF \
    -DLR_GTEST_SOURCE=/usr/src/googletest -DLR_TEST_EXE="$out/lanerunner-qemu" >/dev/null
# Two compilers at a time: the test files are large and the machine is often shared.
cmake --build "$out" -j "${LR_ARM64_JOBS:-2}"
built=$(date +%s)

status=0
for suite in engine game scenario; do
    echo "== lr_${suite}_tests (aarch64, qemu)"
    t0=$(date +%s)
    if ! LR_UNDER_EMULATOR=1 qemu-aarch64 -L "$sysroot" "$out/lr_${suite}_tests" --gtest_brief=1; then
        status=1
    fi
    echo "== lr_${suite}_tests: $(($(date +%s) - t0)) s"
done

# The same headless run on both machines: level 1 replayed, every traced figure compared.
[ -x build/lanerunner ] || bash scripts/build.sh
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
args=(--headless --level 1 --frames 3700 --input tools/scripts/level1.txt --trace-types
    GameAttribute,Controller,PatternSystem --trace-entities '*')
build/lanerunner "${args[@]}" --settings "$tmp/x86.txt" --trace "$tmp/x86-64.jsonl" >/dev/null
qemu-aarch64 -L "$sysroot" "$out/lanerunner" "${args[@]}" --settings "$tmp/arm.txt" --trace "$tmp/aarch64.jsonl" >/dev/null
if cmp -s "$tmp/x86-64.jsonl" "$tmp/aarch64.jsonl"; then
    echo "== trace: aarch64 and x86-64 byte-identical ($(wc -l <"$tmp/x86-64.jsonl") frames)"
else
    echo "test-arm64: the aarch64 trace differs from the x86-64 one:" >&2
    cmp "$tmp/x86-64.jsonl" "$tmp/aarch64.jsonl" >&2 || true
    status=1
fi
end=$(date +%s)
echo "test-arm64: build $((built - start)) s, suites and trace $((end - built)) s"
exit "$status"

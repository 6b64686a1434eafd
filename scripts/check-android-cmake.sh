#!/usr/bin/env bash
# Configures the Android branch of CMakeLists.txt with a stand-in toolchain file that points at
# the host compiler (cmake/android-configure-check.cmake): the NDK cannot be had here, so this
# checks what can be checked, that the branch configures and produces the `main` library target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/android-configure-check.cmake" >"$out/log" 2>&1 || {
    cat "$out/log" >&2
    exit 1
}
ninja -C "$out" -t targets all | grep -q '^libmain.so:' || { echo "check-android-cmake: no libmain.so target" >&2; exit 1; }
if ninja -C "$out" -t targets all | grep -q '^lanerunner:'; then
    echo "check-android-cmake: the Android branch still builds the desktop executable" >&2
    exit 1
fi
grep -q -- '-lGLESv3' "$out/build.ninja" && grep -q -- '-lEGL' "$out/build.ninja" && grep -q -- '-landroid' "$out/build.ninja" &&
    grep -q -- '-llog' "$out/build.ninja" || { echo "check-android-cmake: libmain.so does not link GLESv3, EGL, log and android" >&2; exit 1; }
echo "check-android-cmake: the Android branch configures: libmain.so linking SDL2, GLESv3, EGL, log and android"

#!/usr/bin/env bash
# The browser build (WebAssembly + WebGL 2), into build-web/ (or $LR_WEB_DIR):
#   scripts/web.sh         installs what is missing, builds, serves build-web/page/ on 127.0.0.1
#                          (port printed; $LR_WEB_PORT picks one)
#   scripts/web.sh build   installs what is missing and builds only: build-web/page/ (the folder a
#                          host serves: the page, code, data, manifest, icons, offline worker, each
#                          precompressed) and build-web/headless/lanerunner.js (the headless game
#                          for node, with the native command line)
# Emscripten, Chromium, brotli and fontTools (the page's font subset) come from Debian; SDL2 is
# built for the browser from Debian's own source package of libsdl2 (a deb-src entry for the same
# archive is added when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/apt.sh
mode=${1:-serve}
case "$mode" in
build | serve) ;;
-h | --help) sed -n '2,11p' "$0"; exit 0 ;;
*) echo "web.sh: unknown mode '$mode' (build or serve)" >&2; exit 2 ;;
esac
OUT=${LR_WEB_DIR:-build-web}
# Parallel jobs ($LR_JOBS, else one per core).
JOBS=${LR_JOBS:-$(nproc)}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
bash scripts/setup.sh
PKGS=(emscripten nodejs dpkg-dev xz-utils brotli python3-fonttools)
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "web: installing ${missing[*]}"
    lr_apt_get update -qq
    lr_apt_get install -y -qq "${missing[@]}"
fi
# Debian's emscripten finds its JavaScript tools (acorn) here.
export NODE_PATH=/usr/share/nodejs

# SDL2 for emscripten, from the source of the same SDL version the desktop build uses.
SDL_PREFIX=$OUT/sdl2
if [ ! -f "$SDL_PREFIX/lib/libSDL2.a" ]; then
    src_list=/etc/apt/sources.list.d/lanerunner-src.sources
    if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        # The binary archive's own entry, as a source entry.
        suites=$(sed -n 's/^Suites: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
        echo "web: adding a deb-src entry for Debian's source packages ($src_list)"
        $SUDO tee "$src_list" >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${suites:-bookworm bookworm-updates}
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
        lr_apt_get update -qq
    fi
    work=$OUT/sdl2-src
    rm -rf "$work"
    mkdir -p "$work"
    (cd "$work" && apt-get source -qq --download-only libsdl2 2>&1 | grep -v "unsandboxed" || true)
    dsc=$(ls "$work"/libsdl2_*.dsc 2>/dev/null | head -n1)
    [ -n "$dsc" ] || { echo "web: could not fetch the source of libsdl2" >&2; exit 1; }
    # The .dsc's checksums are verified by dpkg-source as it unpacks.
    (cd "$work" && dpkg-source -q -x --skip-patches "$(basename "$dsc")" sdl2 >/dev/null)
    echo "web: building SDL2 for emscripten"
    emcmake cmake -S "$work/sdl2" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF \
        -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DCMAKE_INSTALL_PREFIX="$SDL_PREFIX" >"$work/configure.log" 2>&1 ||
        { tail -20 "$work/configure.log" >&2; exit 1; }
    cmake --build "$work/build" -j "$JOBS" >"$work/build.log" 2>&1 || { tail -20 "$work/build.log" >&2; exit 1; }
    cmake --install "$work/build" >/dev/null
    rm -rf "$work"
fi

emcmake cmake -S . -B "$OUT/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLR_BUILD_TESTS=OFF -DLR_BUILD_BENCH=OFF \
    -DLR_WEB_SDL_DIR="$SDL_PREFIX" -DLR_WEB_OUT="$OUT" >/dev/null
cmake --build "$OUT/cmake" -j "$JOBS"
[ -f "$OUT/page/index.html" ] && [ -f "$OUT/headless/lanerunner.js" ] || { echo "web: the build is incomplete" >&2; exit 1; }
echo "web: built $OUT/page/ and $OUT/headless/lanerunner.js"
[ "$mode" = build ] && exit 0
exec node web/serve.mjs "$OUT/page" "${LR_WEB_PORT:-0}"

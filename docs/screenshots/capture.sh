#!/usr/bin/env bash
# Renders the README's screenshots offscreen with the real game (fixed time step, scripted input).
# Usage: docs/screenshots/capture.sh [path/to/lanerunner]   (default: build/lanerunner)
set -euo pipefail
cd "$(dirname "$0")"
EXE=${1:-../../build/lanerunner}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
SIZE=960x540
run() { "$EXE" --size $SIZE --dt 0.0166667 "$@" >/dev/null 2>&1; }
# A settings file with eight levels unlocked and some banked coins (the checksum covers the lines above it).
settings() { printf 'lanerunner-settings 1\ncoins=1250\nlevels=8\ncrc32=490F3972\n' >"$TMP/settings.txt"; echo "$TMP/settings.txt"; }

printf '30 click PlayButton\n200 click level1\n' >"$TMP/menu.txt"
run --frames 240 --input "$TMP/menu.txt" --screenshot 40:menu.png --screenshot 199:level-select.png \
    --screenshot 201:interstitial.png --settings "$(settings)"
run --level 1 --frames 200 --screenshot 200:loading.png --settings "$(settings)"
printf '760 call gameplay.pause\n' >"$TMP/pause.txt"
run --level 1 --frames 780 --set GameAttribute.ageless=true --input "$TMP/pause.txt" \
    --screenshot 745:run.png --screenshot 780:pause.png --settings "$(settings)"
run --level 1 --frames 1000 --screenshot 1000:level-failed.png --settings "$(settings)"
run --level 3 --frames 1100 --set GameAttribute.ageless=true --set timer.timeremaining=8 \
    --screenshot 1100:level-complete.png --settings "$(settings)"
ls -1 *.png

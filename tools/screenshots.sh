#!/usr/bin/env bash
# Regenerates every PNG under docs/screenshots/ offscreen (no display needed) from the input
# scripts in tools/scripts/. Runs use seed 1 and fixed 1/60 s steps, so the scripted runs replay
# exactly. LANERUNNER names the executable (default build/lanerunner; build it with
# scripts/build.sh); extra arguments pick shots by name, e.g. `tools/screenshots.sh menu pause`.
set -euo pipefail
cd "$(dirname "$0")/.."

EXE=${LANERUNNER:-build/lanerunner}
OUT=docs/screenshots
SCRIPTS=tools/scripts
if [[ ! -x $EXE ]]; then
    echo "screenshots: $EXE not found; build it first (bash scripts/build.sh) or set LANERUNNER" >&2
    exit 1
fi
mkdir -p "$OUT"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
COMMON=(--dt 0.016666668)
WANTED=("$@")

wanted() {
    [[ ${#WANTED[@]} -eq 0 ]] && return 0
    local n
    for n in "${WANTED[@]}"; do [[ $n == "$1" ]] && return 0; done
    return 1
}

# shot SETTINGS SCRIPT "FRAME:NAME ..." [game arguments...]: one run that saves the named frames,
# at SIZE (default 1280x720) with seed SEED (default 1).
shot() {
    local settings=$1 script=$2 frames=$3
    shift 3
    local args=() last=0 any=0 entry frame name
    for entry in $frames; do
        frame=${entry%%:*}
        name=${entry#*:}
        wanted "$name" || continue
        args+=(--screenshot "$frame:$TMP/$name.png")
        ((frame > last)) && last=$frame
        any=1
    done
    ((any)) || return 0
    echo "screenshots: $frames" >&2
    "$EXE" "${COMMON[@]}" --seed "${SEED:-1}" --size "${SIZE:-1280x720}" --settings "$settings" --input "$SCRIPTS/$script" --frames $((last + 1)) \
        "${args[@]}" "$@" >"$TMP/run.log" 2>&1 || {
        cat "$TMP/run.log" >&2
        exit 1
    }
    for entry in $frames; do
        name=${entry#*:}
        wanted "$name" || continue
        if [[ ! -s $TMP/$name.png ]]; then
            echo "screenshots: $name.png was not written" >&2
            cat "$TMP/run.log" >&2
            exit 1
        fi
        # Lossless recompression: the renderer's PNGs are written fast, not small.
        if command -v convert >/dev/null; then
            convert "$TMP/$name.png" -define png:compression-level=9 -define png:compression-filter=5 \
                -define png:compression-strategy=1 "$OUT/$name.png"
        else
            cp "$TMP/$name.png" "$OUT/$name.png"
        fi
    done
}

fresh() { rm -f "$TMP/$1".cfg*; echo "$TMP/$1.cfg"; }

# A settings file in which levels 1 to 11 are done: level 1 played for real (its coins are banked),
# then level 11 run through with item contacts switched off.
unlocked() {
    local s="$TMP/unlocked.cfg"
    UNLOCKED=$s
    if [[ ! -f $s ]]; then
        "$EXE" --headless --seed 1 --dt 0.016666668 --settings "$s" --level 1 --frames 3700 \
            --input "$SCRIPTS/level1.txt" >/dev/null
        "$EXE" --headless --seed 1 --dt 0.016666668 --settings "$s" --level 11 --frames 7500 \
            --set GameAttribute.deleyDetect=true >/dev/null
        if ! grep -qx 'levels=12' "$s"; then
            echo "screenshots: completing levels 1 and 11 did not unlock level 12:" >&2
            cat "$s" >&2
            exit 1
        fi
    fi
}

# A settings file with the given keys (KEY=VALUE ...), written in the settings store's format with
# its CRC-32, for progress that real play would take hours to reach.
progress() {
    local file=$1
    shift
    python3 - "$file" "$@" <<'PY'
import sys, zlib
path, pairs = sys.argv[1], dict(a.split("=", 1) for a in sys.argv[2:])
body = "lanerunner-settings 1\n" + "".join(f"{k}={pairs[k]}\n" for k in sorted(pairs))
open(path, "w").write(body + "crc32=%08X\n" % (zlib.crc32(body.encode()) & 0xFFFFFFFF))
PY
    echo "$file"
}

shot "$(fresh menu)" menu.txt "120:menu"
shot "$(fresh select)" level_select.txt "130:level_select"
if wanted level_select_unlocked; then
    unlocked
    shot "$UNLOCKED" level_select.txt "130:level_select_unlocked"
fi
shot "$(fresh start)" level_start.txt "141:ad_interstitial 200:menu_loading"
shot "$(fresh exit)" menu_exit.txt "130:menu_exit"
shot "$(fresh loading)" loading.txt "250:loading" --level 1
shot "$(fresh level1)" level1.txt "1003:run 3690:complete" --level 1
shot "$(fresh level40)" level40.txt "700:run_level40" --level 40
shot "$(fresh pause)" pause.txt "1210:pause" --level 1
shot "$(fresh gameover)" gameover.txt "1480:gameover" --level 1
shot "$(fresh fail)" fail.txt "990:fail" --level 1
shot "$(fresh settings)" settings.txt "130:settings"
shot "$(fresh settings_pad)" settings_pad.txt "130:settings_pad"
# Level 1's run with the high-contrast obstacle palette switched on in the menu first.
if wanted run_contrast; then
    contrast=$(fresh contrast)
    printf '5 call SettingsPanel.togglecontrast\n' >"$TMP/contrast.txt"
    "$EXE" --headless --settings "$contrast" --scene mainmanu --frames 10 --input "$TMP/contrast.txt" >/dev/null
    shot "$contrast" level1.txt "1003:run_contrast" --level 1
fi
# A phone held upright, with a simulated notch and gesture bar (--safe-area): the controls sit
# under the top inset and above the bottom one, the street fills the whole screen.
PHONE=(--safe-area 0,110,0,63)
# The wardrobe at 5,240 coins and 22 levels completed, TRAIL worn; a run in two outfits; level 1's
# bank taking the total past 500 and announcing the outfit it earns.
shot "$(progress "$(fresh wardrobe)" coins=5240 levels=23 outfit=3)" wardrobe.txt "260:wardrobe"
SIZE=1080x2400 shot "$(progress "$(fresh wardrobe)" coins=5240 levels=23 outfit=3)" wardrobe.txt "260:portrait_wardrobe" "${PHONE[@]}"
shot "$(progress "$(fresh trail)" coins=10000 outfit=3)" level1.txt "1003:run_outfit_trail" --level 1
shot "$(progress "$(fresh winter)" coins=10000 outfit=4)" level1.txt "1003:run_outfit_winter" --level 1
shot "$(progress "$(fresh announce)" coins=450 levels=1)" level1.txt "3690:complete_outfit" --level 1
SIZE=1080x2400 shot "$(fresh menu)" menu.txt "120:portrait_menu" "${PHONE[@]}"
SIZE=1080x2400 shot "$(fresh select)" level_select.txt "130:portrait_level_select" "${PHONE[@]}"
SIZE=1080x2400 shot "$(fresh start)" level_start.txt "141:portrait_interstitial" "${PHONE[@]}"
SIZE=1080x2400 shot "$(fresh settings)" settings.txt "130:portrait_settings" "${PHONE[@]}"
# Two power-ups at once: level 40 on seed 4 with the level-1 moves and obstacle contacts off.
SIZE=1080x2400 SEED=4 shot "$(fresh powerups)" level1.txt "1125:portrait_powerups" --level 40 \
    --set GameAttribute.ageless=true "${PHONE[@]}"
SIZE=1080x2400 shot "$(fresh pause)" pause.txt "1210:portrait_pause" --level 1 "${PHONE[@]}"
SIZE=1080x2400 shot "$(fresh gameover)" gameover.txt "1480:portrait_gameover" --level 1 "${PHONE[@]}"
SIZE=1080x2400 shot "$(fresh fail)" fail.txt "990:portrait_fail" --level 1 "${PHONE[@]}"
SIZE=1080x2400 shot "$(fresh level1)" level1.txt "3690:portrait_complete" --level 1 "${PHONE[@]}"
echo "screenshots: written to $OUT/" >&2

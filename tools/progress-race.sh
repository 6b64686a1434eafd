#!/usr/bin/env bash
# Two games completing level 1 on one settings file at the same moment, ROUNDS rounds each way
# (two headless runs; a window, offscreen, beside a headless run). Counts the rounds that lost a
# bank, an unlock or a best distance, and the times a reader polling the file found it missing or
# empty. Usage: tools/progress-race.sh [ROUNDS] (default 50; needs build/lanerunner).
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${LR_EXE:-build/lanerunner}
rounds=${1:-50}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

headlessA=(--headless --autopilot --level 1 --seed 1)
headlessB=(--headless --autopilot --level 1 --seed 2)
# A fixed step makes the window's run the same as a headless one, so its bank is known; a window's
# autopilot plays on as a demo, so --frames ends it (level 1 is complete by then).
window=(--autopilot --level 1 --seed 2 --dt 0.016666666666666666 --size 320x180 --frames 4000)

value() { sed -n "s/^$1=//p" "$2"; }

# What a run banks and the best distance it sets, alone on a fresh file.
solo() {
    rm -f "$dir"/solo.txt*
    "$exe" "$@" --settings "$dir/solo.txt" >/dev/null 2>&1
    echo "$(value coins "$dir/solo.txt") $(value best_distance_1 "$dir/solo.txt")"
}

race() {
    local name=$1
    shift
    local -a first second
    read -r -a first <<<"$1"
    read -r -a second <<<"$2"
    local bankA bestA bankB bestB
    read -r bankA bestA <<<"$(solo "${first[@]}")"
    read -r bankB bestB <<<"$(solo "${second[@]}")"
    local best=""
    if [ -n "$bestA$bestB" ]; then best=$((${bestA:-0} > ${bestB:-0} ? ${bestA:-0} : ${bestB:-0})); fi
    local file="$dir/shared.txt" lost=0 missing=0 empty=0
    rm -f "$file"*
    for ((r = 1; r <= rounds; ++r)); do
        touch "$dir/running"
        (
            n=0 e=0
            while [ -e "$dir/running" ]; do
                if [ ! -e "$file" ]; then ((r > 1)) && n=$((n + 1))
                elif [ ! -s "$file" ]; then e=$((e + 1)); fi
            done
            echo "$n $e" >"$dir/reader"
        ) &
        local reader=$!
        "$exe" "${first[@]}" --settings "$file" >/dev/null 2>&1 &
        local a=$!
        "$exe" "${second[@]}" --settings "$file" >/dev/null 2>&1 &
        local b=$!
        wait "$a" "$b" || true
        rm -f "$dir/running"
        wait "$reader"
        read -r n e <"$dir/reader"
        missing=$((missing + n))
        empty=$((empty + e))
        local coins levels bestNow
        coins=$(value coins "$file")
        levels=$(value levels "$file")
        bestNow=$(value best_distance_1 "$file")
        if [ "$coins" != $((r * (bankA + bankB))) ] || [ "$levels" != 2 ] || [ "$bestNow" != "$best" ]; then
            lost=$((lost + 1))
        fi
    done
    echo "$name: $rounds rounds, $lost lost a bank, an unlock or a best distance (banks $bankA + $bankB a round);" \
        "the reader found the file missing $missing times, empty $empty times"
}

race "two headless" "${headlessA[*]}" "${headlessB[*]}"
race "window and headless" "${window[*]}" "${headlessA[*]}"

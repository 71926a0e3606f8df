#!/usr/bin/env bash
# The start-up videos: played to their end one after another, or ended by Escape, which skips the rest.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/logo_videos"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
count() { grep -cF -- "$1" "$work/DEBUG.LOG"; }
expect_count() { [ "$(count "$1")" -eq "$2" ] || { echo "DEBUG.LOG has $(count "$1") of '$1', wants $2"; fail=1; }; }

KV_HEADLESS=1 KV_DATA_DIR="$work" timeout 60 "$work/kv_soft" > /dev/null 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_soft exited with $rc"; fail=1; }
expect_count "Opening avi: pak2\\quillon.avi" 1
expect_count "Opening avi: pak2\\logo.avi" 1
expect_count "Opening avi: pak2\\kv-logo.avi" 1
expect_count "AVI played successfully. Skipped frames no: 0,  aviState: 0" 3
expect_count "New mode is GUI_MODE_MENU..." 1

# Escape held from the start stops the first video and the chain with it; the menu follows as always.
printf '1 down ESCAPE\n' > "$work/input.txt"
rm -f "$work/DEBUG.LOG"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/input.txt" timeout 60 "$work/kv_soft" > /dev/null 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_soft with Escape exited with $rc"; fail=1; }
expect_count "Opening avi:" 1
expect_count "AVI played successfully. Skipped frames no: 0,  aviState: 1" 1
expect_count "New mode is GUI_MODE_MENU..." 1

[ $fail -eq 0 ] && echo "logo videos: all checks passed"
exit $fail

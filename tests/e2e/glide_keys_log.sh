#!/usr/bin/env bash
# A game of lev_01 recorded into keys.log by kv_soft and played back by kv_glide (headless, its board on
# GL): orders (a click and a box select the two guards, a ground click moves them) and fighting (Shift, G
# and A held with a ground click: both guards fire at the ground), then T with A held wins. The Glide-style
# build runs the same logic object code, so its playback writes the same synchronisation log byte for byte.
set -u
data="$1"
work="$2/glide_keys_log"
rm -rf "$work"
mkdir -p "$work"
cp -r "$data"/. "$work"/
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
cp "$work/adjust.ini" "$work/adjust.start"
fail=0
. "$(dirname "$0")/menu_path.sh"
{ echo "$MENU_PATH_FIRST_LEVEL"
  printf '%s\n' '420 lclick 447 143' '425 ldown 400 100' '427 move 520 200' '429 lup 520 200' \
    '432 lclick 376 115' '470 down SHIFT' '471 down G' '472 down A' '474 lclick 480 200' '476 up A' '477 up G' \
    '478 up SHIFT' '620 down A' '621 key T' '622 up A' '740 key RETURN' '820 move 420 300' |
    shift_frames "$MENU_PATH_DELAY"; } | sort -s -n -k1,1 > "$work/keys.txt"

KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_SYNC_LOG="$work/sync.record" \
  timeout 150 "$work/kv_soft" record > "$work/record.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_soft's recording exited with $rc"; tail -5 "$work/DEBUG.LOG"; fail=1; }
[ -s "$work/keys.log" ] || { echo "no keys.log recorded"; exit 1; }
grep -q 'ACTION_MOVE from player 0' "$work/sync.record" || { echo "the recording gave no move order"; fail=1; }
grep -q 'ACTION_SHOOT_GROUND from player 0' "$work/sync.record" || { echo "the recording gave no fire order"; fail=1; }
turns=$(grep -c '^Battlefield checksum' "$work/sync.record" 2>/dev/null)
[ "${turns:-0}" -ge 20 ] || { echo "the recorded battle wrote ${turns:-0} turns to the synchronisation log"; fail=1; }
grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.record"
grep -q 'GUI_MODE_END_OF_LEVEL' "$work/modes.record" || { echo "the recorded level was not won and left"; fail=1; }

# Playback in the Glide-style build: the start values again; a late quit keeps the run from ending early.
cp "$work/adjust.start" "$work/adjust.ini"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_QUIT_AFTER_FRAMES=100000 KV_SYNC_LOG="$work/sync.glide" \
  timeout 200 "$work/kv_glide" play > "$work/play.txt" 2>&1
rc=$?
[ $rc -eq 3 ] || { echo "kv_glide's playback exited with $rc, not the stop at the end of keys.log"; tail -5 "$work/DEBUG.LOG"; fail=1; }
grep -q '^Glide initialization successful$' "$work/DEBUG.LOG" || { echo "kv_glide did not open its board"; fail=1; }
grep -qi 'fatal' "$work/DEBUG.LOG" && { echo "kv_glide's DEBUG.LOG names a fatal error"; fail=1; }
grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.glide"
grep -v GUI_MODE_QUIT "$work/modes.record" | diff - "$work/modes.glide" || { echo "kv_glide took other modes"; fail=1; }
cmp "$work/sync.record" "$work/sync.glide" || { echo "kv_glide's playback wrote another synchronisation log"; fail=1; }

[ $fail -eq 0 ] && echo "Glide-style playback of kv_soft's keys.log: all checks passed"
exit $fail

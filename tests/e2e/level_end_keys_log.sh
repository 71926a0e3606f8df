#!/usr/bin/env bash
# A won first level of side A through the end of level into the second level's mission menu,
# recorded into keys.log and played back twice: the menus into the level, Shift+W+N (the win keys),
# Return once the level is won, then the campaign menu and its START
# MISSION, which loads the next level behind its briefing room. Each playback must take the same modes,
# start the same levels and write the same synchronisation log as the recording.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/level_end_keys_log"
. "$(dirname "$0")/menu_path.sh"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
# The level's frames start about 540 frames in; the win shows in the next turn after the keys.
{ echo "$MENU_PATH_FIRST_LEVEL"; cat <<'KEYS'
670 down SHIFT
672 down W
674 down N
680 up N
681 up W
682 up SHIFT
750 key RETURN
1010 move 160 76
1020 lclick 160 76
1110 move 300 300
KEYS
} > "$work/keys.txt"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_SYNC_LOG="$work/sync.record" \
  timeout 120 "$work/kv_soft" record > "$work/record.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "recording run exited with $rc"; tail -5 "$work/DEBUG.LOG"; fail=1; }
[ -s "$work/keys.log" ] || { echo "no keys.log recorded"; fail=1; }
cp "$work/DEBUG.LOG" "$work/DEBUG.record"
grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.record"
grep -q '^gdata.side = 0$' "$work/DEBUG.LOG" || { echo "the level did not start on side A"; fail=1; }
# The levels started: the first, then (won) the second.
grep '^gdata.level = ' "$work/DEBUG.LOG" > "$work/levels.record"
printf 'gdata.level = 0\ngdata.level = 1\n' | cmp -s - "$work/levels.record" ||
  { echo "the campaign did not move on from the first level to the second"; cat "$work/levels.record"; fail=1; }
# Gameplay, then the end of level, then the menu.
awk '/GUI_MODE_GAMEPLAY\.\.\.$/ { g = 1 } g && /GUI_MODE_END_OF_LEVEL\.\.\.$/ { e = 1 } e && /GUI_MODE_MENU\.\.\.$/ { m = 1 }
     END { exit !(m) }' "$work/modes.record" || { echo "the recording did not go gameplay, end of level, menu"; fail=1; }
# The mission menu's START MISSION loads the next level behind the briefing room.
briefed() { awk '/GUI_MODE_END_OF_LEVEL\.\.\.$/ { e = 1 } e && /GUI_MODE_BRIEFING\.\.\.$/ { b = 1 } END { exit !(b) }' "$1"; }
briefed "$work/modes.record" || { echo "the second level's briefing was not shown"; fail=1; }

# Two playbacks; the sanitizer build's short variant plays once (a second run of the same input only
# checks that the two agree, the normal build's matter).
runs="1 2"
[ "${KV_RUN_LENGTH:-full}" = short ] && runs=1
for run in $runs; do
  rm -f "$work/DEBUG.LOG"
  KV_HEADLESS=1 KV_DATA_DIR="$work" KV_QUIT_AFTER_FRAMES=100000 KV_SYNC_LOG="$work/sync.play$run" \
    timeout 120 "$work/kv_soft" play > "$work/play$run.txt" 2>&1
  rc=$?
  [ $rc -eq 3 ] || { echo "playback $run exited with $rc, not the stop at the end of keys.log"; fail=1; }
  grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.play$run"
  grep -v GUI_MODE_QUIT "$work/modes.record" | diff - "$work/modes.play$run" ||
    { echo "playback $run took other modes"; fail=1; }
  grep '^gdata.level = ' "$work/DEBUG.LOG" | diff "$work/levels.record" - || { echo "playback $run started other levels"; fail=1; }
  briefed "$work/modes.play$run" || { echo "playback $run did not show the second briefing"; fail=1; }
  cmp "$work/sync.record" "$work/sync.play$run" || { echo "playback $run wrote another synchronisation log"; fail=1; }
done
[ "$runs" = 1 ] || cmp "$work/modes.play1" "$work/modes.play2" || { echo "the two playbacks took other modes"; fail=1; }

[ $fail -eq 0 ] && echo "level end keys.log run: all checks passed"
exit $fail

#!/usr/bin/env bash
# A played level in kv_soft (recording, so one logic frame per frame): the menu clicks start lev_01; a click
# selects the guard in front of the base, a box selects both guards, a ground click sends them to
# cell (2, 15); Left and Delete move and turn the camera, F4 turns it round, 1 recalls an empty group;
# T with A held wins, Return leaves for the end of the level, the close request quits from the menu. Run headless
# and, when Xvfb is there, in a real window on a virtual display.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
mkdir -p "$2"
base="$(cd "$2" && pwd)/gameplay_run"
rm -rf "$base"
fail=0
say() { echo "$*"; fail=1; }
. "$(dirname "$0")/menu_path.sh"

run() {
  local name="$1"; shift
  local work="$base/$name"
  mkdir -p "$work"
  stage_data "$data" "$work"
  # A returning player (a side was played before): the start goes to the main menu, not the intro.
  sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
  { echo "$MENU_PATH_FIRST_LEVEL"
    printf '%s\n' '420 lclick 282 284' '425 ldown 250 200' '427 move 400 320' '429 lup 400 320' \
      '432 lclick 192 358' '440 down LEFT' '450 up LEFT' '452 down DELETE' '462 up DELETE' '465 key F4' \
      '470 key 1' '480 down A' '481 key T' '482 up A' '600 key RETURN' '700 key ESCAPE' '800 key ESCAPE' '900 quit' |
      shift_frames "$MENU_PATH_DELAY"; } > "$work/keys.txt"
  (cd "$work" && KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_SYNC_LOG="$work/sync.log" \
     timeout 120 "$@" "$work/kv_soft" record > "$work/stdout.txt" 2>&1)
  local rc=$?
  [ $rc -eq 0 ] || { say "$name: kv_soft exited with $rc"; tail -5 "$work/stdout.txt"; }
  local log="$work/DEBUG.LOG"
  grep -q "New mode is GUI_MODE_GAMEPLAY" "$log" || say "$name: the level did not start"
  grep -q "New mode is GUI_MODE_END_OF_LEVEL" "$log" || say "$name: the level did not end through its result"
  grep -qi "fatal" "$log" && say "$name: DEBUG.LOG names a fatal error"
  grep -q "ACTION_MOVE from player 0 (2,15)" "$work/sync.log" || say "$name: no move order to (2,15)"
  grep -q "Moving robot 0,0." "$work/sync.log" || say "$name: robot 0 of player 0 was not in the order"
  grep -q "Moving robot 0,1." "$work/sync.log" || say "$name: robot 1 of player 0 was not in the order"
  [ $fail -eq 0 ] && echo "$name: all checks passed"
}

KV_HEADLESS=1 run headless env KV_HEADLESS=1
if command -v xvfb-run > /dev/null; then
  run xvfb xvfb-run -a -s "-screen 0 1024x768x24" env -u KV_HEADLESS
fi
exit $fail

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
    # The level opens with its camera flight out over the map: Ctrl+F1 flies back above the own base,
    # where the drag box takes both robots and the click sends them to (2,15).
    printf '%s\n' '600 down CONTROL' '602 down F1' '604 up F1' '606 up CONTROL' '630 ldown 20 220' \
      '632 move 190 380' '634 lup 190 380' '640 lclick 250 420' '650 down LEFT' '660 up LEFT' '662 down DELETE' \
      '672 up DELETE' '675 key F4' '680 key 1' '690 down A' '691 key T' '692 up A' '800 key RETURN' \
      '900 key ESCAPE' '1000 key ESCAPE' '1100 quit' |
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

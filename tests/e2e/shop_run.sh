#!/usr/bin/env bash
# The shop in a headless game driven by scripted input: Space opens it, clicks choose a head and legs
# and order the robot, Escape returns to the battle; the order travels through the logic (the
# synchronisation log), is paid and queued, and the robot of the chosen parts leaves the base. Played
# twice: by a returning player from the main menu, and on the very first start through the side
# selection (which reads what the shops offer again, so both runs must offer every part).
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
mkdir -p "$2"
work="$(cd "$2" && pwd)/shop_run"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
fail=0
# The logic follows the wall clock, which a headless run outpaces: production is made immediate so the
# robot leaves the base within the run.
sed -i 's/^immediate_production=0$/immediate_production=1/' "$work/adjust.ini"
grep -q '^immediate_production=1$' "$work/adjust.ini" || { echo "adjust.ini has no immediate_production row"; exit 1; }
# In the game Space opens the shop; head slot 2 (57..131 x 210..280), legs slot 3 (433..511 x 293..365),
# the robot preview (251..394 x 31..206) orders; Escape leaves the shop. Later Escape closes the door,
# Escape quits.
. "$(dirname "$0")/menu_path.sh"
SHOP_KEYS='400 key SPACE
420 lclick 94 245
430 lclick 472 329
440 lclick 323 119
470 key ESCAPE
1700 key ESCAPE
1800 key ESCAPE'

# play LABEL LAST_SIDE PATH [START_MODE]: a run from korvane.ini's LastSidePlayed=LAST_SIDE, PATH's
# clicks, the shop; START_MODE is the mode after the loading (KV_START_MODE), the main menu when empty.
play() {
  local label="$1" path="$3" start="${4:-}" bad=0
  sed -i "s/^LastSidePlayed=.*$/LastSidePlayed=$2/" "$work/korvane.ini"
  rm -f "$work/DEBUG.LOG" "$work/sync.log"
  { echo "$path"; echo "$SHOP_KEYS" | shift_frames "$MENU_PATH_DELAY"; } > "$work/keys.txt"
  KV_START_MODE="$start" KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_SYNC_LOG="$work/sync.log" \
    timeout 120 "$work/kv_soft" record > "$work/stdout.txt" 2>&1
  local rc=$?
  [ $rc -eq 0 ] || { echo "$label: kv_soft exited with $rc"; tail -5 "$work/DEBUG.LOG"; bad=1; }
  grep -q 'New mode is.*GUI_MODE_SHOP' "$work/DEBUG.LOG" || { echo "$label: the shop never opened"; bad=1; }
  grep -q '^Loaded shop: (640x480)' "$work/DEBUG.LOG" || { echo "$label: the shop picture was not loaded"; bad=1; }
  # Side A's head slot 2 is head 2, legs slot 3 is legs 3 (level1.ini [HeadsLegs]); the first visit
  # has no booster.
  grep -q '^ENQ 2,3$' "$work/DEBUG.LOG" || { echo "$label: the shop sent no order for head 2 and legs 3"; bad=1; }
  grep -q 'ACTION_ENQUEUE from player 0 (2,3,-1)' "$work/sync.log" ||
    { echo "$label: the logic never executed the order"; bad=1; }
  # The robot of the chosen parts stands on the map: the synchronisation log lists it by its part names
  # (the level's own robots of player 0 are a chain gun on a biped and a laser on tracks).
  grep -q '^robot 0/[0-9]*: .*(Heat Seeker/Tracks)' "$work/sync.log" || {
    echo "$label: no robot of the chosen parts was produced"; grep '^robot 0' "$work/sync.log" | tail -3; bad=1; }
  [ $bad -eq 0 ] && echo "$label: the shop ordered head 2 on legs 3 and the base produced it"
  [ $bad -eq 0 ] || fail=1
}

# A returning player (a side was played before): the start goes to the main menu, not the intro; the
# menu clicks start the first level (keys during the start-up pictures are dropped).
play "returning player" 1 "$MENU_PATH_FIRST_LEVEL"
# A new campaign's intro (entered after the loading): Escape held skips it, a click on side A's area chooses it, START MISSION on
# the level menu and the robo's "Start the mission" in the briefing room start the first mission at the
# frame the menu path does.
play "new campaign" 0 '1 down ESCAPE
250 move 480 100
260 lclick 480 100
270 up ESCAPE
400 move 160 76
410 lclick 160 76
470 move 360 437
480 lclick 360 437
510 move 300 265
520 lclick 300 265' intro
grep -q 'New mode is GUI_MODE_SELECT_SIDE' "$work/DEBUG.LOG" || { echo "new campaign: no side selection"; fail=1; }
exit $fail

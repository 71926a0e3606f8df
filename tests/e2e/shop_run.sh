#!/usr/bin/env bash
# The shop in a headless game driven by scripted input: Space opens it, clicks choose a head and legs
# and order the robot, Escape returns to the battle; the order travels through the logic (the
# synchronisation log), is paid and queued, and the robot of the chosen parts leaves the base.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
mkdir -p "$2"
work="$(cd "$2" && pwd)/shop_run"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
# The logic follows the wall clock, which a headless run outpaces: production is made immediate so the
# robot leaves the base within the run.
sed -i 's/^immediate_production=0$/immediate_production=1/' "$work/adjust.ini"
grep -q '^immediate_production=1$' "$work/adjust.ini" || { echo "adjust.ini has no immediate_production row"; exit 1; }
# The menu (keys during the start-up pictures are dropped): the menu clicks start the first level. In
# the game Space
# opens the shop; head slot 2 (57..131 x 210..280), legs slot 3 (433..511 x 293..365), the robot preview
# (251..394 x 31..206) orders; Escape leaves the shop. Later Escape closes the door, Escape quits.
. "$(dirname "$0")/menu_path.sh"
{ echo "$MENU_PATH_FIRST_LEVEL"; shift_frames "$MENU_PATH_DELAY" <<'KEYS'
400 key SPACE
420 lclick 94 245
430 lclick 472 329
440 lclick 323 119
470 key ESCAPE
1700 key ESCAPE
1800 key ESCAPE
KEYS
} > "$work/keys.txt"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_SYNC_LOG="$work/sync.log" \
  timeout 120 "$work/kv_soft" record > "$work/stdout.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_soft exited with $rc"; tail -5 "$work/DEBUG.LOG"; fail=1; }
grep -q 'New mode is.*GUI_MODE_SHOP' "$work/DEBUG.LOG" || { echo "the shop never opened"; fail=1; }
grep -q '^Loaded shop: (640x480)' "$work/DEBUG.LOG" || { echo "the shop picture was not loaded"; fail=1; }
# Side A's head slot 2 is head 2, legs slot 3 is legs 3 (tessel.ini [HeadsLegs]); the first visit has
# no booster.
grep -q '^ENQ 2,3$' "$work/DEBUG.LOG" || { echo "the shop sent no order for head 2 and legs 3"; fail=1; }
grep -q 'ACTION_ENQUEUE from player 0 (2,3,-1)' "$work/sync.log" || { echo "the logic never executed the order"; fail=1; }
# The robot of the chosen parts stands on the map: the synchronisation log lists it by its part names
# (the level's own robots of player 0 are a chain gun on a biped and a laser on tracks).
grep -q '^robot 0/[0-9]*: .*(Heat Seeker/Tracks)' "$work/sync.log" || {
  echo "no robot of the chosen parts was produced"; grep '^robot 0' "$work/sync.log" | tail -3; fail=1; }
[ $fail -eq 0 ] || exit 1
echo "the shop ordered head 2 on legs 3 and the base produced it"

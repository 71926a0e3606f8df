#!/usr/bin/env bash
# The screens outside the battle in kv_dx5 headless (GL on llvmpipe), against kv_soft:
# - the keys.log of the way through the menus into the first level, and of the briefing, recorded by
#   kv_soft and played back by kv_dx5: the same modes (and talk choices) and the same synchronisation log;
# - frames of the main menu, the briefing's talk window, the editor and a credits page, each compared
#   with its golden picture and with kv_soft's frame of the same moment (frame_compare.py states the
#   measure; the menu is measured over its entries only, as kv_soft shows a flat picture behind them).
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
mkdir -p "$2"
work="$(cd "$2" && pwd)/dx5_screens"
src="$3"
golden="$src/tests/e2e/golden"
faildir="$(cd "$2" && pwd)/dx5_screens_failures"
compare="$src/tests/e2e/frame_compare.py"
rm -rf "$work" "$faildir"
mkdir -p "$work"
fail=0
. "$(dirname "$0")/menu_path.sh"

fresh() {
  rm -rf "$work/run"
  mkdir -p "$work/run"
  stage_data "$data" "$work/run"
  # A returning player (a side was played before): the start goes to the main menu, not the intro.
  sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/run/korvane.ini"
}

# record NAME PROGRAM FRAMES [env...]: a recorded run of the keys in $work/keys.txt, dumping the frames.
run_game() {
  local name="$1" program="$2" frames="$3" mode="$4"
  shift 4
  mkdir -p "$work/$name"
  rm -f "$work/run/DEBUG.LOG"
  env "$@" KV_HEADLESS=1 KV_DATA_DIR="$work/run" KV_INPUT_SCRIPT="$work/keys.txt" KV_SYNC_LOG="$work/$name/sync" \
    KV_DUMP_FRAMES="$frames" KV_DUMP_DIR="$work/$name" timeout 150 "$work/run/$program" $(device_switch "$program") "$mode" \
    > "$work/$name/stdout.txt" 2>&1
  local rc=$?
  cp "$work/run/DEBUG.LOG" "$work/$name/DEBUG.LOG" 2>/dev/null
  return $rc
}

# keys_flow NAME PATTERN FRAME GOLDEN_MEAN SOFT_MEAN SOFT_SHARE [boxes]: kv_soft records, kv_dx5 plays back.
keys_flow() {
  local name="$1" pattern="$2" frame="$3" gm="$4" sm="$5" ss="$6"
  shift 6
  fresh
  run_game "$name-soft" kv_soft "$frame" record || { echo "$name: the kv_soft recording exited with $?"; fail=1; }
  [ -s "$work/run/keys.log" ] || { echo "$name: no keys.log recorded"; fail=1; return; }
  mv "$work/run"/ref*.tga "$work/$name-soft/" 2>/dev/null
  run_game "$name-dx5" kv_dx5 "$frame" play KV_QUIT_AFTER_FRAMES=100000
  local rc=$?
  mv "$work/run"/ref*.tga "$work/$name-dx5/" 2>/dev/null
  [ $rc -eq 3 ] || { echo "$name: the kv_dx5 playback exited with $rc, not the stop at the end of keys.log"; fail=1; }
  grep -E "$pattern" "$work/$name-soft/DEBUG.LOG" | grep -v GUI_MODE_QUIT > "$work/$name-soft/lines"
  grep -E "$pattern" "$work/$name-dx5/DEBUG.LOG" > "$work/$name-dx5/lines"
  grep -q GUI_MODE_GAMEPLAY "$work/$name-soft/lines" || { echo "$name: the recording never reached the game"; fail=1; }
  diff "$work/$name-soft/lines" "$work/$name-dx5/lines" || { echo "$name: kv_dx5 took other modes"; fail=1; }
  local turns
  turns=$(grep -c '^Battlefield checksum' "$work/$name-soft/sync" 2>/dev/null)
  [ "${turns:-0}" -ge 10 ] || { echo "$name: the recording wrote ${turns:-0} turns"; fail=1; }
  cmp "$work/$name-soft/sync" "$work/$name-dx5/sync" || { echo "$name: kv_dx5 wrote another synchronisation log"; fail=1; }
  python3 "$compare" "$name" "$work/$name-dx5/frame-$frame.ppm" "$work/$name-soft/frame-$frame.ppm" \
    "$golden/dx5-$name.png" "$faildir" "$gm" "$sm" "$ss" "$@" || fail=1
}

# Main menu, NEW GAME, the left sign, NORMAL, START MISSION, a stretch of the level, each step 100 frames
# later than the usual path so that the camera's first flight is well on its way. Frame 240: the main menu,
# grown in, the live menu level behind it. The four entries' boxes are measured in 8 x 8 blocks.
# The clock moves with the presented frames (KV_FRAME_CLOCK_MS), so the loading and the door take the same
# frames on a fast machine and on a busy one, and the camera's flight is at the same place at frame 240.
{ echo "$MENU_PATH_FIRST_LEVEL"; echo "900 move 300 300"; } | awk '{ $1 += 100; print }' > "$work/keys.txt"
export KV_FRAME_CLOCK_MS=33
keys_flow menu '^New mode is' 240 2.0 8.0 0.02 block=8 222,90,420,112 222,155,418,180 215,220,430,244 222,286,420,308
unset KV_FRAME_CLOCK_MS

# The briefing, with briefing_keys_log.sh's keys. Frame 600: the president's
# talk window.
# D in the talk window (frame 595) saves the screen read back from the device as ref00000.tga.
{ sed -n "/<<'KEYS'$/,/^KEYS$/p" "$(dirname "$0")/briefing_keys_log.sh" | sed '1d;$d'; echo "595 key D"; } |
  sort -s -n -k1,1 > "$work/keys.txt"
keys_flow briefing '^(New mode is|Executing choice)' 600 2.0 1.0 0.01
for b in soft dx5; do
  [ -f "$work/briefing-$b/ref00000.tga" ] || { echo "the talk window's D wrote no screenshot in kv_$b"; fail=1; }
done
cmp -s "$work/briefing-soft/ref00000.tga" "$work/briefing-dx5/ref00000.tga" ||
  { echo "the talk window's screenshots of kv_soft and kv_dx5 differ"; fail=1; }

# The editor on the first level (Y with the developer keys' code), frame 680.
fresh
sed -i 's/^qy_lock=.*/qy_lock=2860521/' "$work/run/adjust.ini"
{ echo "$MENU_PATH_FIRST_LEVEL"; echo "600 key Y"; echo "660 move 240 200"; } > "$work/keys.txt"
run_game editor-soft kv_soft 680 record KV_QUIT_AFTER_FRAMES=690 || true
run_game editor-dx5 kv_dx5 680 record KV_QUIT_AFTER_FRAMES=690 || true
python3 "$compare" editor "$work/editor-dx5/frame-680.ppm" "$work/editor-soft/frame-680.ppm" "$golden/dx5-editor.png" \
  "$faildir" 2.0 3.0 0.02 || fail=1

# The credits (started by KV_START_MODE: no menu leads to them), frame 420: the scene and the first page.
# The scene runs on the clock; here the clock moves 33 ms a presented frame, so both builds show the same
# moment.
fresh
: > "$work/keys.txt"
run_game credits-soft kv_soft 420 record KV_QUIT_AFTER_FRAMES=430 KV_FRAME_CLOCK_MS=33 KV_START_MODE=credits || true
run_game credits-dx5 kv_dx5 420 record KV_QUIT_AFTER_FRAMES=430 KV_FRAME_CLOCK_MS=33 KV_START_MODE=credits || true
grep -q 'New mode is GUI_MODE_CREDITS' "$work/credits-dx5/DEBUG.LOG" || { echo "kv_dx5 never reached the credits"; fail=1; }
python3 "$compare" credits "$work/credits-dx5/frame-420.ppm" "$work/credits-soft/frame-420.ppm" \
  "$golden/dx5-credits.png" "$faildir" 2.0 4.0 0.04 || fail=1

[ $fail -eq 0 ] && echo "kv_dx5 screens: all checks passed"
exit $fail

#!/usr/bin/env bash
# The full-screen sequences of kv_glide headless (GL on llvmpipe) against kv_soft, each program running
# the same input script on the same data with the clock moving 33 ms a presented frame:
# - the intro of a new campaign (entered after the loading with KV_START_MODE=intro): a frame of its first video, a step of its script's first fade-in and
#   its president's talk box;
# - the briefing's talk window (the president), with D pressed in it: both screenshots must be the same
#   picture;
# - a frame of the credits scene with its first page.
# Each frame is compared with its golden picture and with kv_soft's frame of the same moment
# (frame_compare.py states the measure).
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
mkdir -p "$2"
work="$(cd "$2" && pwd)/glide_intro_screens"
src="$3"
golden="$src/tests/e2e/golden"
faildir="$(cd "$2" && pwd)/glide_intro_screens_failures"
compare="$src/tests/e2e/frame_compare.py"
rm -rf "$work" "$faildir"
mkdir -p "$work"
fail=0

# fresh [returning]: the data copied afresh; a returning player (a side played before) skips the intro.
fresh() {
  rm -rf "$work/run"
  mkdir -p "$work/run"
  stage_data "$data" "$work/run"
  [ "${1:-}" = returning ] && sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/run/korvane.ini"
  return 0
}

# run_game NAME PROGRAM FRAMES QUIT_AFTER: the keys of $work/keys.txt, the frames dumped as PPM.
run_game() {
  local name="$1" program="$2" frames="$3" quit="$4"
  mkdir -p "$work/$name"
  rm -f "$work/run/DEBUG.LOG" "$work/run"/ref*.tga
  KV_HEADLESS=1 KV_DATA_DIR="$work/run" KV_INPUT_SCRIPT="$work/keys.txt" KV_FRAME_CLOCK_MS=33 \
    KV_QUIT_AFTER_FRAMES="$quit" KV_DUMP_FRAMES="$frames" KV_DUMP_DIR="$work/$name" timeout 200 \
    "$work/run/$program" record > "$work/$name/stdout.txt" 2>&1
  cp "$work/run/DEBUG.LOG" "$work/$name/DEBUG.LOG" 2>/dev/null
  mv "$work/run"/ref*.tga "$work/$name/" 2>/dev/null
  grep -q 'Initializing Glide' "$work/$name/DEBUG.LOG" && [ "$program" = kv_soft ] &&
    { echo "$name: kv_soft says it runs Glide"; fail=1; }
  [ "$program" = kv_glide ] && ! grep -q 'Initializing Glide' "$work/$name/DEBUG.LOG" &&
    { echo "$name: kv_glide did not open its board"; fail=1; }
  return 0
}

# both NAME FRAMES QUIT_AFTER: kv_soft then kv_glide on the same keys and fresh data each.
both() {
  local name="$1" frames="$2" quit="$3" how="${4:-}"
  fresh "$how"
  run_game "$name-soft" kv_soft "$frames" "$quit"
  fresh "$how"
  run_game "$name-glide" kv_glide "$frames" "$quit"
}

# frame NAME RUN FRAME GOLDEN_MEAN SOFT_MEAN SOFT_SHARE: one dumped frame of both programs compared.
frame() {
  local name="$1" run="$2" n="$3" gm="$4" sm="$5" ss="$6"
  for b in soft glide; do
    [ -f "$work/$run-$b/frame-$n.ppm" ] || { echo "$name: kv_$b presented no frame $n"; fail=1; return; }
  done
  python3 "$compare" "$name" "$work/$run-glide/frame-$n.ppm" "$work/$run-soft/frame-$n.ppm" \
    "$golden/glide-$name.png" "$faildir" "$gm" "$sm" "$ss" || fail=1
}

# The intro of a new campaign, no keys: frame 117 shows the first intro video, 170 a step of the script's
# first fade-in (level 12 of 31), 400 the president's talk box over the second picture, waiting for a click.
: > "$work/keys.txt"
KV_START_MODE=intro both intro 117,170,400 402
for b in soft glide; do
  grep -q 'Opening avi: pak2\\intro0.avi' "$work/intro-$b/DEBUG.LOG" || { echo "kv_$b never played the intro"; fail=1; }
done
frame intro-video intro 117 2.0 1.0 0.01
frame intro-fade intro 170 2.0 1.0 0.01
frame intro-talk intro 400 2.0 1.0 0.01

# The briefing with briefing_keys_log.sh's keys up to the president's talk window; frame 600 shows the
# talk window. D at frame 700, when its text stands still, saves the screen read back from the board as
# ref00000.tga (the board's back buffer holds the frame before the last one shown).
sed -n "/<<'KEYS'$/,/^KEYS$/p" "$(dirname "$0")/briefing_keys_log.sh" | sed '1d;$d' |
  awk '$1 < 595' > "$work/keys.txt"
echo "700 key D" >> "$work/keys.txt"
both briefing 600,698,699,700 705 returning
frame briefing briefing 600 2.0 1.0 0.01
for b in soft glide; do
  [ -f "$work/briefing-$b/ref00000.tga" ] || { echo "the talk window's D wrote no screenshot in kv_$b"; fail=1; }
done
cmp -s "$work/briefing-soft/ref00000.tga" "$work/briefing-glide/ref00000.tga" ||
  { echo "the talk window's screenshots of kv_soft and kv_glide differ"; fail=1; }

# The credits (started by KV_START_MODE: no menu leads to them), frame 420: the scene and the first page.
: > "$work/keys.txt"
KV_START_MODE=credits both credits 420 430 returning
grep -q 'New mode is GUI_MODE_CREDITS' "$work/credits-glide/DEBUG.LOG" || { echo "kv_glide never reached the credits"; fail=1; }
frame credits credits 420 2.0 4.0 0.04

[ $fail -eq 0 ] && echo "kv_glide intro, talk window and credits: all checks passed"
exit $fail

#!/usr/bin/env bash
# The intro of a new campaign: logos, the intro's three videos and script, the side selection, then the
# campaign's level menu and its first mission. In play the intro follows the robo's "New campaign" in the
# briefing; here KV_START_MODE=intro enters it right after the loading. Escape skips the intro; a returning
# player (a side was played before) skips it too; a start without the variable goes to the main menu,
# a first start included.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/intro_start"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
fail=0
say() { echo "$*"; fail=1; }
log="$work/DEBUG.LOG"
count() { grep -cF -- "$1" "$log"; }
expect_count() { [ "$(count "$1")" -eq "$2" ] || say "$3: DEBUG.LOG has $(count "$1") of '$1', wants $2"; }
modes() { grep '^New mode is' "$log" | sed 's/^New mode is \(.*\)\.\.\.$/\1/' | tr '\n' ' '; }
first_start() { sed -i 's/^LastSidePlayed=.*/LastSidePlayed=0/' "$work/korvane.ini"; rm -f "$log"; export KV_START_MODE=intro; }
run() {
  KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" timeout 120 "$work/kv_soft" record \
    > "$work/run.txt" 2>&1
  rc=$?
  [ $rc -eq 0 ] || { say "$1: kv_soft exited with $rc"; tail -5 "$log"; }
}

# 1. The whole intro: every video plays, the script's waits take the clicks, a click on side B's area
# chooses it, the level menu opens at the first mission, START MISSION loads it behind the briefing room,
# whose robo starts it on side B.
first_start
cat > "$work/keys.txt" <<'KEYS'
2000 lclick 320 240
2600 lclick 320 240
3200 lclick 320 240
3800 move 530 350
3810 lclick 530 350
3950 move 160 76
3960 lclick 160 76
4020 move 360 437
4030 lclick 360 437
4060 move 300 265
4070 lclick 300 265
4400 move 300 300
KEYS
run "the whole intro"
m=$(modes)
[ "$m" = "GUI_MODE_INTRO GUI_MODE_SELECT_SIDE GUI_MODE_LEVELMENU GUI_MODE_LOADLEVEL GUI_MODE_BRIEFING GUI_MODE_GAMEPLAY GUI_MODE_QUIT " ] ||
  say "the whole intro: modes $m"
for v in intro0 intro intro1; do expect_count "Opening avi: pak2\\$v.avi" 1 "the whole intro"; done
expect_count "AVI played successfully. Skipped frames no: 0,  aviState: 0" 6 "the whole intro (three logos, three intro videos)"
grep -q '^gdata.side = 1$' "$log" || say "the whole intro: the mission did not start on side B"
grep -q '^LastSidePlayed=2' "$work/korvane.ini" || say "the whole intro: korvane.ini does not keep side B as the last side"

# 2. Escape held from the start skips the logos, the intro videos and the script; the side selection
# still waits for its click.
first_start
printf '1 down ESCAPE\n250 move 480 100\n260 lclick 480 100\n270 up ESCAPE\n400 move 300 300\n' > "$work/keys.txt"
run "Escape"
m=$(modes)
[ "$m" = "GUI_MODE_INTRO GUI_MODE_SELECT_SIDE GUI_MODE_LEVELMENU GUI_MODE_QUIT " ] || say "Escape: modes $m"
expect_count "Opening avi: pak2\\intro0.avi" 1 "Escape"
expect_count "Opening avi: pak2\\intro.avi" 0 "Escape skips the other videos"
grep -q '^avs = 2$' "$log" || say "Escape: the videos were not skipped"
grep -q '^LastSidePlayed=1' "$work/korvane.ini" || say "Escape: a click on side A's area did not choose side A"

# 3. The returning player in the intro: no video, no script, the side played last again.
rm -f "$log"
printf '100 move 300 300\n' > "$work/keys.txt"
run "a returning player"
m=$(modes)
[ "$m" = "GUI_MODE_INTRO GUI_MODE_SELECT_SIDE GUI_MODE_LOADLEVEL GUI_MODE_BRIEFING GUI_MODE_QUIT " ] ||
  say "a returning player: modes $m"
expect_count "Opening avi: pak2\\intro0.avi" 0 "a returning player"
grep -q '^gdata.side = 0$' "$log" || say "a returning player: the side played last was not taken again"

# 3b. The loading leads to the main menu, on a first start (no side played yet) as on any other.
for last in 0 1; do
  unset KV_START_MODE
  sed -i "s/^LastSidePlayed=.*/LastSidePlayed=$last/" "$work/korvane.ini"
  rm -f "$log"
  printf '100 move 300 300\n' > "$work/keys.txt"
  run "a start with LastSidePlayed=$last"
  m=$(modes)
  [ "$m" = "GUI_MODE_MENU GUI_MODE_QUIT " ] || say "a start with LastSidePlayed=$last: modes $m"
  expect_count "Opening avi: pak2\\intro0.avi" 0 "a start with LastSidePlayed=$last"
done

# 4. SIGTERM while the intro's script waits on its story: the run ends within a second, through the
# normal exit. The script's last line lies far ahead, so nothing but the signal ends the wait.
first_start
printf '100000 move 300 300\n' > "$work/keys.txt"
(cd "$work" && exec env KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" "$work/kv_soft" \
  > "$work/run.txt" 2>&1) &
pid=$!
for i in $(seq 600); do
  [ "$(grep -c 'AVI played successfully' "$log" 2>/dev/null)" -ge 6 ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
sleep 1
kill -0 $pid 2>/dev/null || say "SIGTERM in the script: the run ended before the signal"
start=$(date +%s%N)
kill -TERM $pid 2>/dev/null
for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.02; done
took=$(( ($(date +%s%N) - start) / 1000000 ))
kill -KILL $pid 2>/dev/null
wait $pid
rc=$?
[ $rc -eq 0 ] || say "SIGTERM in the script: kv_soft exited with $rc"
# The normal end: the script stops at once, then the mode loop's one-second pause.
[ $took -le 2000 ] || say "SIGTERM in the script: the run took $took ms to end"
grep -q 'signal 15 received' "$log" || say "SIGTERM in the script: the signal was not logged"
m=$(modes)
[ "$m" = "GUI_MODE_INTRO GUI_MODE_QUIT " ] || say "SIGTERM in the script: modes $m"

# 5. A quit while the first intro video plays (frame 100 falls in it; earlier frames belong to the
# start-up's logos, whose quit ends the start-up) stops that video at once: the other two never open,
# the script does not run, and the intro mode returns the quit mode.
first_start
printf '100 quit\n100000 move 300 300\n' > "$work/keys.txt"
run "a quit in the first intro video"
if grep -q "Quit requested during start-up" "$log" || ! grep -qF 'Opening avi: pak2\intro0.avi' "$log"; then
  say "a quit in the first intro video: the quit did not come while intro0.avi played (did the videos' lengths change?)"
fi
m=$(modes)
[ "$m" = "GUI_MODE_INTRO GUI_MODE_QUIT " ] || say "a quit in the first intro video: modes $m"
expect_count "Opening avi: pak2\\intro.avi" 0 "a quit in the first intro video"
expect_count "Opening avi: pak2\\intro1.avi" 0 "a quit in the first intro video"
grep -q '^avs = 2$' "$log" || say "a quit in the first intro video: the video did not end as stopped"

[ $fail -eq 0 ] && echo "intro from start-up: all checks passed"
exit $fail

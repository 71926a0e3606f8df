#!/usr/bin/env bash
# Ways out of a headless game and what it leaves behind: a scripted quit while the shop is open, SIGTERM
# in the battle and SIGINT in the shop all end the run through the normal exit (exit code 0, settings
# written); temporary files that killed writes left are removed at start; a read-only settings file is
# left as it is, and a replaced one keeps its mode; the briefing's way back to the launcher exits with 1.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
mkdir -p "$2"
work="$(cd "$2" && pwd)/quit_paths"
rm -rf "$work"
mkdir -p "$work"
fail=0
say() { echo "$*"; fail=1; }
# Fresh data of a returning player (a side was played before): the start goes to the menu, not the intro.
fresh() {
  rm -rf "$work/data"; mkdir -p "$work/data"; stage_data "$data" "$work/data"
  sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/data/korvane.ini"
}
export ASAN_OPTIONS=detect_leaks=0
# The menu clicks into the first level; the runs record (keys.log), so the menu keeps frame time.
. "$(dirname "$0")/menu_path.sh"
# A script whose last line lies far ahead: the headless run is never asked to quit by a spent script.
late="100000 key ESCAPE"

# Waits (up to 60 s) until DEBUG.LOG shows the mode, then sends the signal; the run's exit code is left
# in rc.
signal_in_mode() {
  local mode="$1" sig="$2" pid i
  (cd "$work/data" && exec env KV_HEADLESS=1 KV_DATA_DIR="$work/data" KV_INPUT_SCRIPT="$work/keys.txt" \
    "$work/data/kv_soft" record > "$work/out.txt" 2>&1) &
  pid=$!
  for i in $(seq 600); do
    grep -q "New mode is.*$mode" "$work/data/DEBUG.LOG" 2>/dev/null && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  kill -"$sig" $pid 2>/dev/null
  # A run that ignores the signal is stopped after 30 s.
  for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -KILL $pid 2>/dev/null
  wait $pid
  rc=$?
}

# A quit while the shop is open ends the game.
fresh
printf '%s\n635 key SPACE\n685 quit\n%s\n' "$MENU_PATH_FIRST_LEVEL" "$late" > "$work/keys.txt"
(cd "$work/data" && KV_HEADLESS=1 KV_DATA_DIR="$work/data" KV_INPUT_SCRIPT="$work/keys.txt" timeout 60 \
  "$work/data/kv_soft" record > "$work/out.txt" 2>&1)
rc=$?
[ $rc -eq 0 ] || say "a quit in the shop: kv_soft exited with $rc"
grep -q 'New mode is.*GUI_MODE_SHOP' "$work/data/DEBUG.LOG" || say "a quit in the shop: the shop never opened"
grep '^New mode is' "$work/data/DEBUG.LOG" | tail -1 | grep -q GUI_MODE_QUIT || say "a quit in the shop: the game went on"

# SIGTERM in the battle and SIGINT in the shop: the normal end.
fresh
printf '%s\n%s\n' "$MENU_PATH_FIRST_LEVEL" "$late" > "$work/keys.txt"
signal_in_mode GUI_MODE_GAMEPLAY TERM
[ $rc -eq 0 ] || say "SIGTERM in the battle: kv_soft exited with $rc"
grep -q 'signal 15 received, quitting' "$work/data/DEBUG.LOG" || say "SIGTERM in the battle: no log line"
fresh
printf '%s\n635 key SPACE\n%s\n' "$MENU_PATH_FIRST_LEVEL" "$late" > "$work/keys.txt"
signal_in_mode GUI_MODE_SHOP INT
[ $rc -eq 0 ] || say "SIGINT in the shop: kv_soft exited with $rc"
grep -q 'signal 2 received, quitting' "$work/data/DEBUG.LOG" || say "SIGINT in the shop: no log line"

# Left-over temporary files of writers no longer running go at start; a read-only korvane.ini stays as
# it is; adjust.ini, replaced at exit, keeps its mode.
fresh
sh -c 'exit 0' &
dead=$!
wait $dead
for f in "save.2.tmp$dead" "adjust.ini.tmp$dead" "korvane.ini.tmp$dead"; do echo x > "$work/data/$f"; done
echo x > "$work/data/notes.tmp"
[ -f "$work/data/korvane.ini" ] || printf '[Options]\n' > "$work/data/korvane.ini"
cp "$work/data/korvane.ini" "$work/korvane.before"
chmod 0444 "$work/data/korvane.ini"
chmod 0640 "$work/data/adjust.ini"
printf '300 key ESCAPE\n' > "$work/keys.txt"
KV_HEADLESS=1 KV_DATA_DIR="$work/data" KV_INPUT_SCRIPT="$work/keys.txt" timeout 60 "$work/data/kv_soft" \
  > "$work/out.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || say "the run over left-over files exited with $rc"
for f in "save.2.tmp$dead" "adjust.ini.tmp$dead" "korvane.ini.tmp$dead"; do
  [ -e "$work/data/$f" ] && say "$f was not removed at start"
done
[ -e "$work/data/notes.tmp" ] || say "notes.tmp, no temporary file of ours, was removed"
[ "$(grep -c 'left by an interrupted write' "$work/data/DEBUG.LOG")" -eq 3 ] || say "the removals are not logged"
[ "$(stat -c %a "$work/data/korvane.ini")" = 444 ] || say "korvane.ini is no longer read-only"
cmp -s "$work/korvane.before" "$work/data/korvane.ini" || say "the read-only korvane.ini was changed"
grep -q 'korvane.ini is read-only: left as it is' "$work/data/DEBUG.LOG" || say "the read-only korvane.ini is not logged"
[ "$(stat -c %a "$work/data/adjust.ini")" = 640 ] || say "adjust.ini lost its mode: $(stat -c %a "$work/data/adjust.ini")"
ls "$work/data" | grep -q '\.tmp[0-9]' && say "the run left temporary files: $(ls "$work/data" | grep '\.tmp[0-9]')"

# The robo's "Leave the game", then "Back to the launcher": the run ends with code 1 and starts the
# launcher (which the staged data has none of above it), as the briefing's way back to it.
fresh
{ sed -n "/<<'KEYS'$/,/^KEYS$/p" "$(dirname "$0")/briefing_keys_log.sh" | sed '1d;$d' | awk '$1 < 900'
  printf '930 move 300 361\n940 lclick 300 361\n980 move 300 312\n990 lclick 300 312\n%s\n' "$late"; } > "$work/keys.txt"
(cd "$work/data" && KV_HEADLESS=1 KV_DATA_DIR="$work/data" KV_INPUT_SCRIPT="$work/keys.txt" timeout 60 \
  "$work/data/kv_soft" record > "$work/out.txt" 2>&1)
rc=$?
[ $rc -eq 1 ] || say "back to the launcher: kv_soft exited with $rc, not 1"
grep -q "^Executing choice: 'do_quit_2'$" "$work/data/DEBUG.LOG" || say "back to the launcher: the robo's choice was not made"
grep -q '^platStartProgram("../korvane") = ' "$work/data/DEBUG.LOG" || say "back to the launcher: no start of the launcher"

[ $fail -eq 0 ] && echo "quit paths: all checks passed"
exit $fail

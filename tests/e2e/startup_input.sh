#!/usr/bin/env bash
# The first seconds of kv_soft (the start-up picture and the logo videos): a close request ends the
# program there and then, keys given meanwhile do not reach the menu, and a display that cannot be
# used stops the start with a message instead of a run nobody sees.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/startup_input"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
say() { echo "$*"; fail=1; }
run() {  # script text, then extra environment
  printf "$1" > "$work/keys.txt"
  rm -f "$work/DEBUG.LOG"
  KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" timeout 60 "$work/kv_soft" > "$work/out.txt" 2>&1
}

# The window is closed while the start-up picture fades in: the program ends at once, normally.
run '5 quit\n'
rc=$?
[ $rc -eq 0 ] || say "a close request during start-up exited with $rc"
grep -qF "Quit requested during start-up" "$work/DEBUG.LOG" || say "the close request was not taken during start-up"
if grep -qF "New mode is GUI_MODE_MENU" "$work/DEBUG.LOG"; then say "the menu still started after a close request"; fi
[ "$(tail -n 1 "$work/DEBUG.LOG")" = "Koniec!" ] || say "the early close did not take the normal end"

# Escape during the start-up picture does nothing there, and the menu, started later, does not take it:
# NEW GAME, the left sign and NORMAL lead on to the new campaign's mission menu. The run records
# (keys.log), so the menu's door moves one step a frame and the clicks land on the same frames however
# fast the machine draws.
printf '5 key ESCAPE\n150 move 320 100\n160 lclick 320 100\n260 move 190 220\n270 lclick 190 220\n330 move 320 150\n340 lclick 320 150\n' > "$work/keys.txt"
rm -f "$work/DEBUG.LOG"
(cd "$work" && KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" timeout 60 "$work/kv_soft" record > "$work/out.txt" 2>&1)
rc=$?
[ $rc -eq 0 ] || say "Escape during start-up: exited with $rc"
grep -qF "New mode is GUI_MODE_LEVELMENU" "$work/DEBUG.LOG" || say "Escape given during start-up reached the menu"

# A display is named but cannot be reached: no invisible run, a message on stderr, a fatal exit code.
rm -f "$work/DEBUG.LOG"
env -u KV_HEADLESS -u WAYLAND_DISPLAY DISPLAY=:987 KV_DATA_DIR="$work" timeout 60 "$work/kv_soft" > "$work/out.txt" 2> "$work/err.txt"
rc=$?
[ $rc -eq 3 ] || say "an unreachable display exited with $rc, not 3"
grep -qF "cannot be used" "$work/err.txt" || { say "an unreachable display is not reported on stderr"; cat "$work/err.txt"; }
if grep -qF "New mode is GUI_MODE_MENU" "$work/DEBUG.LOG"; then say "the menu ran with no display to show it"; fi

[ $fail -eq 0 ] && echo "start-up input: all checks passed"
exit $fail

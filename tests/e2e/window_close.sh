#!/usr/bin/env bash
# Closing the game's window as a player does (Alt+F4 through a window manager, the request the title
# bar's close button sends too) ends each build through its quit path, from the main menu, from a level
# and while a new campaign's intro videos play: exit code 0, the quit mode, the close named in DEBUG.LOG
# and "Koniec!" as its last line; a close during the intro stops the video at once and the intro with it.
# Runs on its own virtual display with openbox; exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
data="$1"
mkdir -p "$2"
base="$(cd "$2" && pwd)/window_close"
if [ "${3:-}" != "--on-display" ]; then
  for tool in xvfb-run openbox xdotool; do
    command -v "$tool" > /dev/null || { echo "no $tool: the window close runs are left out"; exit 77; }
  done
  rm -rf "$base"
  mkdir -p "$base"
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$data" "$2" --on-display
fi

. "$here/stage_data.sh"
. "$here/menu_path.sh"
export ASAN_OPTIONS=detect_leaks=0
# Each wait below is long (longer again in the sanitizer build) and ends as soon as what it waits for is there.
wait_s=$(run_limit 240)
fail=0
say() { echo "$*"; fail=1; }

HOME="$base" openbox > "$base/openbox.txt" 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; wait $wm 2>/dev/null' EXIT

# close_in PROGRAM WHERE: starts PROGRAM on fresh data, waits until it is in the main menu ("menu"), in
# the first level ("level") or in the first intro video of a new campaign ("intro", entered after the
# loading with KV_START_MODE=intro), closes its window
# and checks how it ended.
close_in() {
  local program="$1" where="$2" name="$1-$2"
  local work="$base/$name" pid i win="" rc mark
  mkdir -p "$work"
  stage_data "$data" "$work"
  # A returning player (a side was played before); the intro's case is a new campaign's.
  sed -i 's/^LastSidePlayed=.*$/LastSidePlayed=1/' "$work/korvane.ini"
  : > "$work/keys.txt"
  case "$where" in
    level) echo "$MENU_PATH_FIRST_LEVEL" > "$work/keys.txt"; mark="New mode is GUI_MODE_GAMEPLAY" ;;
    menu) mark="New mode is GUI_MODE_MENU" ;;
    intro) sed -i 's/^LastSidePlayed=.*$/LastSidePlayed=0/' "$work/korvane.ini"
      mark='Opening avi: pak2\intro0.avi' ;;
  esac
  local start=""
  [ "$where" = intro ] && start=intro
  (cd "$work" && exec env -u KV_HEADLESS KV_START_MODE="$start" KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_NO_VSYNC=1 \
    "$work/$program" $(device_switch "$program") record > "$work/stdout.txt" 2>&1) &
  pid=$!
  for i in $(seq $((wait_s * 10))); do
    grep -qF "$mark" "$work/DEBUG.LOG" 2>/dev/null && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -qF "$mark" "$work/DEBUG.LOG" 2>/dev/null; then
    say "$name: never reached '$mark'"
  else
    # A level runs a second of its own before the close; the menu is ready once the mode is logged.
    [ "$where" = level ] && sleep 1
    win=$(xdotool search --name '^Korvane$' 2>/dev/null | head -n 1)
    [ -n "$win" ] || say "$name: no window named Korvane"
    # The window manager takes a moment to manage a new window before it can be activated.
    for i in $(seq 100); do
      [ -z "$win" ] && break
      xdotool windowactivate --sync "$win" > /dev/null 2>&1 && break
      sleep 0.1
    done
    [ -n "$win" ] && xdotool key --clearmodifiers alt+F4
  fi
  for i in $(seq $((wait_s * 10))); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $pid 2>/dev/null; then
    say "$name: still running ${wait_s} s after its window was closed"
    kill -TERM $pid 2>/dev/null
    sleep 2
    kill -KILL $pid 2>/dev/null
  fi
  wait $pid
  rc=$?
  local log="$work/DEBUG.LOG"
  [ $rc -eq 0 ] || say "$name: exited with $rc"
  grep -q "the window was closed, quitting" "$log" || say "$name: DEBUG.LOG does not name the close"
  grep '^New mode is' "$log" | tail -n 1 | grep -q GUI_MODE_QUIT || say "$name: did not end in the quit mode"
  [ "$(tail -n 1 "$log")" = "Koniec!" ] || say "$name: DEBUG.LOG does not end with Koniec!"
  grep -q "signal [0-9]* received" "$log" && say "$name: ended by a signal, not by the close"
  # The intro's videos play two seconds each: a close in the first never reaches the third, and the
  # intro mode goes straight to the quit mode.
  if [ "$where" = intro ]; then
    grep -qF 'Opening avi: pak2\intro1.avi' "$log" && say "$name: the intro's videos went on after the close"
    grep '^New mode is' "$log" | tr '\n' ' ' | grep -q "GUI_MODE_INTRO\.\.\. New mode is GUI_MODE_QUIT" ||
      say "$name: the intro mode did not end in the quit mode"
  fi
}

# The sanitizer build's short variant closes the hardware builds from the menu only.
for program in kv_soft kv_dx5 kv_glide; do
  places="menu level intro"
  [ "${KV_RUN_LENGTH:-full}" = short ] && [ "$program" != kv_soft ] && places=menu
  for where in $places; do close_in "$program" "$where"; done
done
[ $fail -eq 0 ] && echo "window close: all checks passed"
exit $fail

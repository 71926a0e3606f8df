#!/usr/bin/env bash
# Starts kv_soft headless on a copy of the sample data and checks what it writes.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/headless_start"
gen="$3"  # kv_gen and the source tree: the data written loose, for the missing-file case below
src="$4"
rm -rf "$work"
mkdir -p "$work"
cp -r "$data"/. "$work"/
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
check() { grep -qF -- "$1" "$work/DEBUG.LOG" || { echo "DEBUG.LOG lacks: $1"; fail=1; }; }

KV_HEADLESS=1 KV_DATA_DIR="$work" timeout "$(run_limit 60)" "$work/kv_soft" > "$work/stdout.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_soft exited with $rc"; fail=1; }
check "Starting up the net"
check "sizeof(Vertex) = 64"
check "sizeof(Face) = 32"
check "sizeof(TILE_DATA) = 32"
check "Launching GUI_MODE_LOADING..."
check "New mode is GUI_MODE_MENU..."
check "New mode is GUI_MODE_QUIT..."
check "memory: "
check "Initialization time"
check "Sound: off (headless), running silent"
check "DSS initialization error"
check "Sample manager initialization error"
# The stored classes are registered first, one line each, the robot's first.
[ "$(grep -c "^Registering serializable class: '" "$work/DEBUG.LOG")" = 39 ] || { echo "not 39 class registrations"; fail=1; }
[ "$(head -n 1 "$work/DEBUG.LOG")" = "Registering serializable class: 'Robot'" ] ||
  { echo "DEBUG.LOG does not start with the robot's registration: $(head -n 1 "$work/DEBUG.LOG")"; fail=1; }
[ "$(tail -n 1 "$work/DEBUG.LOG")" = "Koniec!" ] || { echo "DEBUG.LOG does not end with Koniec!"; fail=1; }
# Each message ends with its own line feed: none runs into the next, so every one starts a line.
for text in "Loading texture no " "Format: RGB" "Launching GUI_MODE_" "New mode is GUI_MODE_" "sizeof(Vertex) = " "sizeof(TILE_DATA) = "; do
  all=$(grep -oF -- "$text" "$work/DEBUG.LOG" | wc -l)
  starting=$(awk -v t="$text" 'index($0, t) == 1' "$work/DEBUG.LOG" | wc -l)
  [ "$all" -gt 0 ] && [ "$all" -eq "$starting" ] || { echo "\"$text\": $all in DEBUG.LOG, $starting starting a line"; fail=1; }
done
grep -qE '^Format: RGB[0-9]{3}  \([0-9]+,[0-9]+\) \([0-9]+,[0-9]+\) \([0-9]+,[0-9]+\)$' "$work/DEBUG.LOG" ||
  { echo "the pixel format line is not a line of its own"; fail=1; }
grep -q '^\[config\]' "$work/korvane.ini" || { echo "korvane.ini was not written back"; fail=1; }
# The menu's scenes are built by the graphics start-up right after the rocket model, the first of the effect
# models: before the start-up checks its texture mappings, and before the menu opens.
mapped=$(grep -n -m1 -F "Texture mappings ok" "$work/DEBUG.LOG" | cut -d: -f1)
scene=$(grep -n -m1 -F 'Loading geometry from file: effect\trumna.msh' "$work/DEBUG.LOG" | cut -d: -f1)
menu=$(grep -n -m1 -F "Loading menu !!!" "$work/DEBUG.LOG" | cut -d: -f1)
[ -n "$mapped" ] && [ -n "$scene" ] && [ -n "$menu" ] && [ "$scene" -lt "$mapped" ] && [ "$mapped" -lt "$menu" ] ||
  { echo "the menu scenes are not built before the mappings ($mapped) and the menu ($menu): $scene"; fail=1; }
[ "$(grep -c -F 'Loading geometry from file: effect\trumna.msh' "$work/DEBUG.LOG")" = 1 ] ||
  { echo "the menu scenes are built more than once"; fail=1; }

# "nosound": the sound device is never opened (nor asked for), and the start goes on to its end.
rm -f "$work/DEBUG.LOG"
KV_HEADLESS=1 KV_DATA_DIR="$work" timeout "$(run_limit 60)" "$work/kv_soft" nosound > /dev/null 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_soft nosound exited with $rc"; fail=1; }
check "New mode is GUI_MODE_MENU..."
[ "$(tail -n 1 "$work/DEBUG.LOG")" = "Koniec!" ] || { echo "nosound: DEBUG.LOG does not end with Koniec!"; fail=1; }
for text in "Initializing sound" "Sound: off (headless)" "DSS initialization error" "Sample manager initialization error"; do
  if grep -qF "$text" "$work/DEBUG.LOG"; then echo "nosound still started the sound device: $text"; fail=1; fi
done

# A missing loading picture ends the program through the fatal path with a non-zero code. The data
# lies in a pack, so the case is made with the same data written loose, less that one file.
"$gen" --out "$work" --src "$src" --no-packs > /dev/null || { echo "kv_gen --no-packs failed"; fail=1; }
rm -f "$work/kvdata.big" "$work/loading.tga" "$work/DEBUG.LOG"
KV_HEADLESS=1 KV_DATA_DIR="$work" timeout "$(run_limit 60)" "$work/kv_soft" > /dev/null 2>&1
rc=$?
[ $rc -ne 0 ] || { echo "missing loading.tga exited with 0"; fail=1; }
check "Unable to open TGA file loading.tga"
[ "$(tail -n 1 "$work/DEBUG.LOG")" = "Unable to open TGA file loading.tga" ] || { echo "fatal message is not the last line"; fail=1; }

[ $fail -eq 0 ] && echo "headless start: all checks passed"
exit $fail

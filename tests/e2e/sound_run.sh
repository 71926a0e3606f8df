#!/usr/bin/env bash
# Starts kv_soft headless with OpenAL Soft's null output: the samples load, the menu music plays to its
# end, the end reaches the main thread and the menu track starts again.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/sound_run"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
check() { grep -qF -- "$1" "$work/DEBUG.LOG" || { echo "DEBUG.LOG lacks: $1"; fail=1; }; }

# The menu track lasts 12 s and plays 11 (to one second before its end). Headless frames take no fixed time, so the run is ended by the clock: once
# the log shows the track's end and restart (or after 90 s), a SIGTERM ends it through the normal exit.
# (No timeout(1) around it: that sends its signal to the whole group as well, and a second SIGTERM ends
# the game at once.)
KV_QUIT_AFTER_FRAMES=1000000000 KV_SOUND=openal ALSOFT_DRIVERS=null KV_HEADLESS=1 KV_DATA_DIR="$work" \
  "$work/kv_soft" > "$work/stdout.txt" 2>&1 &
pid=$!
for i in $(seq 180); do
  grep -q "Notify:   1" "$work/DEBUG.LOG" 2> /dev/null && [ "$(grep -c 'Starting cd track 2' "$work/DEBUG.LOG")" -ge 2 ] && break
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.5
done
sleep 1
kill -TERM "$pid" 2> /dev/null
for i in $(seq 300); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
kill -KILL "$pid" 2> /dev/null
wait "$pid"
rc=$?
[ $rc -eq 0 ] || { echo "kv_soft exited with $rc"; fail=1; }
check "Sound: OpenAL Soft"
check "Stereo: 1, 16-bit: 1, mixing rate: 44100"
# The software build's table: 65 samples (no thunder, no wind: it shows no weather).
[ "$(grep -c 'Sound buffer located in system memory' "$work/DEBUG.LOG")" = 65 ] || { echo "not all 65 samples loaded"; fail=1; }
if grep -qF "error loading sample" "$work/DEBUG.LOG"; then echo "a sample failed to load"; fail=1; fi
check "Notify:   1"
[ "$(grep -c 'Starting cd track 2' "$work/DEBUG.LOG")" -ge 2 ] || { echo "the menu track did not start again"; fail=1; }
check "Closing DirectSound system"
# The exit stops the menu track after the sound device has gone: that stop still logs its "ok".
[ "$(awk '/^Closing DirectSound system$/ { s = 1 } s && /^Stopping cd$/ { getline; print; exit }' "$work/DEBUG.LOG")" = "ok" ] ||
  { echo "the exit's stop lacks its ok"; fail=1; }

[ $fail -eq 0 ] && echo "sound run: all checks passed"
exit $fail

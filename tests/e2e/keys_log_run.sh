#!/usr/bin/env bash
# A game recorded into keys.log and played back: the playback takes the recorded keys instead of a
# script (the console line typed in the recording sets the adjustable again), passes through the same
# modes, and stops with "Kuniec" (exit code 3) when the recording ends.
set -u
data="$1"
work="$2/keys_log_run"
rm -rf "$work"
mkdir -p "$work"
cp -r "$data"/. "$work"/
fail=0
sed -i 's/^qy_lock=0$/qy_lock=2860521/' "$work/adjust.ini"
cp "$work/adjust.ini" "$work/adjust.start"
# In the menu (keys before it are dropped) the console sets valStart; Return starts the game, Escape
# leaves it for the menu.
printf '300 key F11\n300 text valStart 42\n300 key RETURN\n300 key F11\n305 key RETURN\n340 key ESCAPE\n' > "$work/keys.txt"

KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" timeout 60 "$work/kv_soft" record \
  > "$work/record.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "recording run exited with $rc"; fail=1; }
[ -s "$work/keys.log" ] || { echo "no keys.log recorded"; fail=1; }
grep -q '^valStart=42$' "$work/adjust.ini" || { echo "the recording did not set valStart"; fail=1; }
grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.record"

# Playback: no script, the start values again; a late quit keeps the headless run from ending early.
cp "$work/adjust.start" "$work/adjust.ini"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_QUIT_AFTER_FRAMES=100000 timeout 60 "$work/kv_soft" play \
  > "$work/play.txt" 2>&1
rc=$?
[ $rc -eq 3 ] || { echo "playback exited with $rc, not the stop at the end of keys.log"; fail=1; }
tail -1 "$work/DEBUG.LOG" | grep -q '^Kuniec$' || { echo "playback did not end with Kuniec"; tail -3 "$work/DEBUG.LOG"; fail=1; }
grep -q '^valStart=42$' "$work/adjust.ini" || { echo "playback did not type the console line"; fail=1; }
# The recording ended with the quit of the spent script, which is not input: playback stops in the
# menu instead, after the same modes.
grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.play"
grep -v GUI_MODE_QUIT "$work/modes.record" | diff - "$work/modes.play" || { echo "playback took other modes"; fail=1; }

[ $fail -eq 0 ] && echo "keys.log run: all checks passed"
exit $fail

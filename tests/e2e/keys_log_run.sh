#!/usr/bin/env bash
# A game recorded into keys.log and played back: the playback takes the recorded keys instead of a
# script (the console line typed in the recording sets the adjustable again), passes through the same
# modes, runs the same battle (byte-identical synchronisation log), shows the same pictures at chosen
# frames, and stops with "Kuniec" (exit code 3) when the recording ends.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/keys_log_run"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
sed -i 's/^qy_lock=0$/qy_lock=2860521/' "$work/adjust.ini"
cp "$work/adjust.ini" "$work/adjust.start"
# In the menu (keys given during the start-up pictures are dropped): the console sets valStart, the menu
# clicks start the level; in the game the mouse moves, the D key writes a picture, T with A held wins the
# level (after the last chosen frame: the result brings a hint timed by the clock) and Return after the
# result closes the door for the end of the level (the last line keeps the script from being spent, so
# the headless run is not asked to quit, until the door has shut).
. "$(dirname "$0")/menu_path.sh"
{ echo "$MENU_PATH_FIRST_LEVEL"; cat <<'EOF'
300 key F11
300 text valStart 42
300 key RETURN
300 key F11
EOF
shift_frames "$MENU_PATH_DELAY" <<'EOF'
420 move 200 150
480 move 420 300
500 key D
660 down A
660 key T
660 up A
720 key RETURN
800 move 420 300
EOF
} | sort -s -n -k1,1 > "$work/keys.txt"
# Frames counted by the frame counter (the menu's and the briefing room's frames count too: the level
# starts near frame 410); the checksums are taken of the whole 640x480 picture shown. The recording blinks
# its label 8 frames on, 8 off (frames 8..15 of every 16 show it): the chosen frames fall where it is off, so both runs
# show the same picture. Both runs keep the clock on the frame count (KV_FRAME_CLOCK_MS): a robot's
# fade-in follows the clock, so at the same frame both show it at the same step. From the win on, the result's hint blinks its title: a playback shows it
# when the recording did, however fast either run went.
frames="532,576,$(seq -s, 608 16 848)"

KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_SYNC_LOG="$work/sync.record" KV_FRAME_CLOCK_MS=33 \
  KV_FRAME_CHECKSUMS="$work/frames.record:$frames" timeout 120 "$work/kv_soft" record > "$work/record.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "recording run exited with $rc"; tail -5 "$work/DEBUG.LOG"; fail=1; }
[ -s "$work/keys.log" ] || { echo "no keys.log recorded"; fail=1; }
grep -q '^valStart=42$' "$work/adjust.ini" || { echo "the recording did not set valStart"; fail=1; }
grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.record"
grep -q 'GUI_MODE_GAMEPLAY' "$work/modes.record" || { echo "the recording never reached the game"; fail=1; }
grep -q 'GUI_MODE_END_OF_LEVEL' "$work/modes.record" || { echo "the level was not won and left"; fail=1; }
turns=$(grep -c '^Battlefield checksum' "$work/sync.record" 2>/dev/null)
[ "${turns:-0}" -ge 20 ] || { echo "the recorded battle wrote ${turns:-0} turns to the synchronisation log"; fail=1; }
[ "$(wc -l < "$work/frames.record" 2>/dev/null)" -eq 18 ] 2>/dev/null || { echo "not 18 frame checksums recorded"; fail=1; }
[ "$(cut -d' ' -f4 "$work/frames.record" | sort -u | wc -l)" -ge 3 ] || { echo "the game showed the same picture all along"; fail=1; }
# The picture of the D key; the playback writes its own under the same name.
mv "$work/ref00000.tga" "$work/picture.record" 2>/dev/null || { echo "the D key wrote no picture in the game"; fail=1; }

# Playback: no script, the start values again; a late quit keeps the headless run from ending early.
cp "$work/adjust.start" "$work/adjust.ini"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_QUIT_AFTER_FRAMES=100000 KV_SYNC_LOG="$work/sync.play" KV_FRAME_CLOCK_MS=33 \
  KV_FRAME_CHECKSUMS="$work/frames.play:$frames" timeout 120 "$work/kv_soft" play > "$work/play.txt" 2>&1
rc=$?
[ $rc -eq 3 ] || { echo "playback exited with $rc, not the stop at the end of keys.log"; fail=1; }
tail -1 "$work/DEBUG.LOG" | grep -q '^Kuniec$' || { echo "playback did not end with Kuniec"; tail -3 "$work/DEBUG.LOG"; fail=1; }
grep -q '^valStart=42$' "$work/adjust.ini" || { echo "playback did not type the console line"; fail=1; }
# The recording ended with the quit of the spent script, which is not input: playback stops in the
# menu instead, after the same modes.
grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.play"
grep -v GUI_MODE_QUIT "$work/modes.record" | diff - "$work/modes.play" || { echo "playback took other modes"; fail=1; }
cmp "$work/sync.record" "$work/sync.play" || { echo "the played-back battle wrote another synchronisation log"; fail=1; }
diff "$work/frames.record" "$work/frames.play" || { echo "the played-back game showed other pictures"; fail=1; }
cmp -s "$work/picture.record" "$work/ref00000.tga" || { echo "the pictures of the D key differ"; fail=1; }

[ $fail -eq 0 ] && echo "keys.log run: all checks passed"
exit $fail

#!/usr/bin/env bash
# The way into the game through the menus, recorded into keys.log and played back twice: start, main
# menu, NEW GAME, a side, NORMAL, the mission menu's START MISSION, the robo's "Start the mission" in the
# briefing room the level's loading opens, then a stretch of the first level.
# Each playback must take the same modes ("New mode is" lines of DEBUG.LOG) and write the same
# synchronisation log as the recording.
set -u
. "$(dirname "$0")/stage_data.sh"
source "$(dirname "$0")/keys_log_playback.sh"
data="$1"
work="$2/menu_keys_log"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
# Frames are presented frames. The menu's door opens in about 15 frames and each screen change fades
# out and in over 20; the clicks leave room for both. The last line keeps the script from running out
# while the level plays.
cat > "$work/keys.txt" <<'KEYS'
150 move 320 100
160 lclick 320 100
260 move 440 250
270 lclick 440 250
330 move 320 150
340 lclick 320 150
400 move 160 76
410 lclick 160 76
470 move 360 437
480 lclick 360 437
510 move 300 265
520 lclick 300 265
1010 move 300 300
KEYS
record_keys_log
grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.record"
for m in GUI_MODE_MENU GUI_MODE_LEVELMENU GUI_MODE_LOADLEVEL GUI_MODE_BRIEFING GUI_MODE_GAMEPLAY; do
  grep -q "$m\.\.\.$" "$work/modes.record" || { echo "the recording never reached $m"; fail=1; }
done
grep -q '^gdata.side = 1$' "$work/DEBUG.LOG" || { echo "the level did not start on the chosen side"; fail=1; }
turns=$(grep -c '^Battlefield checksum' "$work/sync.record" 2>/dev/null)
[ "${turns:-0}" -ge 10 ] || { echo "the recorded game wrote ${turns:-0} turns to the synchronisation log"; fail=1; }

# Two playbacks of the same keys.log: the same modes and the same battle as the recording.
play_back_twice modes '^New mode is'

[ $fail -eq 0 ] && echo "menu keys.log run: all checks passed"
exit $fail
